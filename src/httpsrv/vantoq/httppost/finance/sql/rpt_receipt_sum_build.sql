select rtrim(a.Customer_ID) customer_id, rtrim(c.abbrev) customer_name, rtrim(a.Payment) payment,
sum(a.Amount) amount into {{.Table}}
from dbo.Payment a with(nolock) inner join dbo.Customer c with(nolock) on a.Customer_ID = c.customer_id
where a.Posted = 1 and isnull(c.shutout, 0) = 0 and c.Mathod in (N'加盟', N'代理', N'批发'){{.Terms}}
group by rtrim(a.Customer_ID), rtrim(c.abbrev), rtrim(a.Payment)
