select isnull(sum(a.Quantity), 0) as int1, isnull(sum(a.Quantity * g.UnitPrice), 0) as float1,
isnull(sum(a.Quantity * vp.CostPrice), 0) as float2 from CStock a with (nolock)
inner join Goods g with (nolock) on g.Goods_No = a.Goods_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
left join vPlan vp with (nolock) on vp.Goods_No = a.Goods_No
where isnull(ct.Shutout, 0) = 0 and isnull(g.Shutout, 0) = 0 and ct.Mathod in (N'自营', N'专柜')
