select isnull(sum(a.Quantity), 0) as int1, isnull(sum(a.Quantity * g.UnitPrice), 0) as float1,
isnull(sum(a.Quantity * vp.CostPrice), 0) as float2 from Stock a with (nolock)
inner join Goods g with (nolock) on g.Goods_No = a.Goods_No
inner join Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
left join vPlan vp with (nolock) on vp.Goods_No = a.Goods_No
where isnull(w.Shutout, 0) = 0 and isnull(g.Shutout, 0) = 0
