update l set price = m.price from {{.Line}} l
inner join (select g.Goods_No, min(g.UnitPrice) price from dbo.Delivery d with (nolock)
  inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = d.DeliveryID
  where d.Posted = 1 and d.[Type] in (1, 2) and d.Customer_ID = ? group by g.Goods_No) m on m.Goods_No = l.goods_no
