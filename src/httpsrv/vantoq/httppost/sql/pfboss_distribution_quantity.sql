select isnull(sum(b.Quantity), 0) as int1 from {{.Bills}} a with (nolock)
inner join {{.Ids}} t on a.SortingID = t.id
inner join {{.Lines}} b with (nolock) on b.{{.Key}} = a.{{.Key}}
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where 1 = 1{{.Scope}}
