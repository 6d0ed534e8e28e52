select rtrim(g.Goods_No) goods_no,g.BalancePrice price,{{.UnitPrice}} unit_price,isnull(g.Explain,'') remark,isnull(c.color,'') color_name,gd.Size_Class size_group_id,d.*
into {{.Rows}} from {{.Goods}} g with(nolock) inner join {{.Detail}} d with(nolock) on d.{{.Key}}=g.{{.Key}}
inner join Goods gd with(nolock) on gd.Goods_No=g.Goods_No
left join vgoodscolor c on c.goods_no=g.Goods_No and c.colorid=d.ColorID where g.PuReceiptID=?
