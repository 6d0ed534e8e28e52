select isnull(sum(b.Quantity), 0) as int1, isnull(sum(b.Quantity * b.BalancePrice), 0) as float1,
isnull(sum(b.Quantity * vp.CostPrice), 0) as float2
from PuReceipt a with (nolock) inner join {{.ReturnLines}} b with (nolock) on a.PuReceiptID = b.PuReceiptID
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
left join vPlan vp with (nolock) on vp.Goods_No = b.Goods_No
where a.Posted = 1 and a.[Type] = 3{{.Scope}}
