select rtrim(g.Goods_No) goods_no, g.UnitPrice price, isnull(convert(char(10), g.deliver_date, 120), '') delivery_date,
isnull(g.Explain, '') remark, isnull(c.color, '') color_name, rtrim(gd.Size_Class) size_group_id, d.* into {{.Table}}
from OrderDetail d with(nolock) inner join OrderGoods g with(nolock) on g.OrderGoodsID = d.OrderGoodsID
inner join Goods gd on gd.Goods_No = g.Goods_No
left join vgoodscolor c on c.goods_no = g.Goods_No and c.colorid = d.ColorID where g.OrderID = ?
