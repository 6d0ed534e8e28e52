select distinct a.SortingID as id into {{.Table}}
from Sorting a with (nolock) inner join SortingGoods b with (nolock) on a.SortingID = b.SortingID
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where a.Posted = 1{{.Scope}}
