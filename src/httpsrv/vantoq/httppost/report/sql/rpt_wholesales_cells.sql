select rtrim(b.Goods_No) goods_no, b.{{.Price}} price, isnull(vc.color, '') color_name,
g.Size_Class size_class, cast(0 as int) size_index, d.* into {rows}
from {{.Lines}} b with (nolock) inner join {{.Detail}} d with (nolock) on d.{{.Key}} = b.{{.Key}}
inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No
left join dbo.vGoodsColor vc on vc.goods_no = b.Goods_No and vc.colorid = d.ColorID
where b.{{.Bill}} = ? and b.Goods_No = ?
