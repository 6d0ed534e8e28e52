select {{.Columns}}, b.Goods_No goods_no, g.Size_Class size_class, cast(0 as int) size_index, isnull(clr.color, '') color,
{{.Sizes}} into {rows} {{.From}}
inner join vn_CheckDetail c with (nolock) on b.CheckGoodsID = c.CheckGoodsID
inner join Goods g with (nolock) on b.Goods_No = g.Goods_No
left join vgoodscolor clr on g.Goods_No = clr.goods_no and c.ColorID = clr.ColorID
where exists (select 1 from {{.Detail}} r where r.bill_id = b.CheckID and r.goods_code = b.Goods_No) and b.Goods_No = ?
