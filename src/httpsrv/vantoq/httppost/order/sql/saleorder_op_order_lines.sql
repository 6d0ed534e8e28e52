select 0 _dtype, g.Goods_No goods_no, g.UnitPrice price, d.ColorID colorid, {{.SizeSums}} into {{.Table}}
from OrderGoods g inner join OrderDetail d on d.OrderGoodsID = g.OrderGoodsID where g.OrderID = ?
group by g.Goods_No, g.UnitPrice, d.ColorID
