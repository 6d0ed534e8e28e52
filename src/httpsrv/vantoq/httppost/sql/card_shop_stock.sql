select isnull(sum(a.Quantity), 0) as int1, count(distinct a.Customer_ID) as int2,
isnull(sum(g.UnitPrice * a.Quantity), 0) as float1 from CStock a with (nolock)
inner join Customer c with (nolock) on c.Customer_ID = a.Customer_ID
inner join Goods g with (nolock) on g.Goods_No = a.Goods_No
where isnull(c.ShutOut, 0) = 0 and isnull(g.ShutOut, 0) = 0
