select rtrim(t.customer_id) id, rtrim(c.abbrev) name, sum({{if .Below}}t.lowlimit - t.stock{{else}}t.stock - t.uplimit{{end}}) quantity
from {{.Table}} t left join dbo.Customer c on c.Customer_ID = t.customer_id
where {{if .Below}}t.stock < t.lowlimit{{else}}t.stock > t.uplimit{{end}} group by t.customer_id, c.abbrev
