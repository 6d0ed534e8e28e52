{{if .Returns}}insert into {{.Table}}(customer_id,customer_name,goods_no,out_qty,out_amount,costamount,ret_qty,ret_amount) {{end -}}
select rtrim(a.Customer_ID) customer_id, rtrim(c.Abbrev) customer_name, rtrim(b.Goods_No) goods_no,
{{if .Returns}}0, 0, -sum({{.Cost}}*b.Quantity), sum(b.Quantity), sum(b.BalancePrice*b.Quantity)
{{- else}}sum(b.Quantity) out_qty, sum(b.UnitPrice*b.Quantity) out_amount, sum({{.Cost}}*b.Quantity) costamount,
cast(0 as int) ret_qty, cast(0 as decimal(18,2)) ret_amount into {{.Table}}{{end}}
from {{.Head}} a with(nolock) inner join {{.Lines}} b with(nolock) on a.{{.Key}}=b.{{.Key}}
inner join dbo.Customer c with(nolock) on c.Customer_ID=a.Customer_ID
inner join dbo.Goods g with(nolock) on g.Goods_No=b.Goods_No{{.CostJoin}}
where a.Posted=1 and a.[Type]={{.Type}} and isnull(g.ShutOut,0)=0 and isnull(c.ShutOut,0)=0
and c.Mathod in (N'加盟',N'代理',N'批发'){{.Terms}}
group by rtrim(a.Customer_ID), rtrim(b.Goods_No), rtrim(c.Abbrev)
