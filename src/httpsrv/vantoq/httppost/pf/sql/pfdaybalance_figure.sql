select {{.Id}} as id, count(distinct a.{{.Key}}) as bills, isnull(sum(b.Quantity), 0) as quantity,
{{if .Price}}isnull(sum(b.Quantity * b.{{.Price}}), 0){{else}}cast(0 as decimal(38, 2)){{end}} as amount
from dbo.{{.Bills}} a with (nolock) inner join dbo.{{.Lines}} b with (nolock) on b.{{.Key}} = a.{{.Key}}
{{- if .Group}} inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID and ct.Mathod in
{{- if .Wholesale}} (N'加盟', N'批发', N'代理'){{else}} (N'自营', N'专柜'){{end}}{{end}} where a.Posted = 1
