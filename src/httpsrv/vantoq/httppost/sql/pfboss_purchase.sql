select isnull(sum(b.Quantity), 0) as int1, isnull(sum(b.Quantity * b.UnitPrice), 0) as float1
from {{.Bills}} a with (nolock) inner join {{.Lines}} b with (nolock) on a.{{.Key}} = b.{{.Key}}
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Supply s with (nolock) on s.Supply_No = a.Supply_No where a.Posted = 1{{if .Receipts}} and a.[Type] = 1{{end}}
