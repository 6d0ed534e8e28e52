select isnull(sum(b.Quantity), 0) as int1, isnull(sum(b.Quantity * b.UnitPrice), 0) as float1,
count(distinct a.OrderID) as int2 from Orders a with (nolock)
inner join OrderGoods b with (nolock) on a.OrderID = b.OrderID
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where a.Posted = 1
