select top 1 a.DeliveryID bill_code, convert(varchar(10), a.Delivery_Date, 120) bill_date, g.UnitPrice price,
    sum(g.Quantity) quantity, sum(g.Quantity * g.UnitPrice) amount, a.Saleman salesman_name,
    a.FreightMode freight_mode
from dbo.Delivery a
inner join dbo.DeliveryGoods g on g.DeliveryID = a.DeliveryID
where a.DeliveryID = ? and g.Goods_No = ?
group by a.DeliveryID, convert(varchar(10), a.Delivery_Date, 120), g.UnitPrice, a.Saleman, a.FreightMode
