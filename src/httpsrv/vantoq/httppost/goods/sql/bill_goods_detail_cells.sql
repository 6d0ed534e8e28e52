select rtrim(a.Goods_No) goods_no, isnull(c.color, '') color_name, g.Size_Class size_group_id,
cast(null as int) size_ordidx, b.* into {rows} from dbo.{{.GoodsTable}} a with (nolock)
inner join dbo.{{.DetailTable}} b with (nolock) on b.{{.Key}} = a.{{.Key}}
inner join dbo.Goods g with (nolock) on g.Goods_No = a.Goods_No
left join dbo.vgoodscolor c with (nolock) on c.goods_no = a.Goods_No and c.colorid = b.ColorID
where a.{{.BillColumn}} = ? and a.Goods_No = ?
