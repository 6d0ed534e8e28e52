select isnull(sum(a.Quantity), 0) as int1, count(distinct a.Warehouse_No) as int2,
isnull(sum(g.UnitPrice * a.Quantity), 0) as float1 from Stock a with (nolock)
inner join Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
inner join Goods g with (nolock) on g.Goods_No = a.Goods_No
where isnull(w.ShutOut, 0) = 0 and isnull(g.ShutOut, 0) = 0
