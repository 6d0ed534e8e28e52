update l set price = x.price from {{.Line}} l
inner join (select g.Goods_No, min(g.UnitPrice) price
  from dbo.Delivery d with (nolock) inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = d.DeliveryID
  where d.Posted = 1 and d.[Type] in (1, 2) and {{.Scope}} and g.Goods_No in (select goods_no from {{.Line}})
  and d.DeliveryID = (select max(d2.DeliveryID) from (select d.DeliveryID, d.Delivery_Date, g.Goods_No
    from dbo.Delivery d with (nolock) inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = d.DeliveryID
    where d.Posted = 1 and d.[Type] in (1, 2) and {{.Scope}} and g.Goods_No in (select goods_no from {{.Line}})) d2
    where d2.Goods_No = g.Goods_No and d2.Delivery_Date = (select max(d3.Delivery_Date) from (select d.Delivery_Date, g.Goods_No
      from dbo.Delivery d with (nolock) inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = d.DeliveryID
      where d.Posted = 1 and d.[Type] in (1, 2) and {{.Scope}} and g.Goods_No in (select goods_no from {{.Line}})) d3
      where d3.Goods_No = g.Goods_No))
  group by g.Goods_No) x on x.Goods_No = l.goods_no
