select isnull(rtrim(p.PaymentName), rtrim(c.PaymentID)) label, sum(c.PayMoney - c.Balance) value
from dbo.CheckPay c with (nolock) inner join dbo.vn_Check a with (nolock) on c.CheckID = a.CheckID
left join dbo.RetailPayment p with (nolock) on c.PaymentID = p.PaymentID
where a.Customer_ID = ? and a.Posted = 1{{.Period}}
{{- if .Brand}} and exists (select 1 from dbo.vn_CheckGoods b with (nolock) inner join dbo.Goods g with (nolock)
on b.Goods_No = g.Goods_No where b.CheckID = a.CheckID and g.Brand = ?){{end}}{{.ShopRight}}
group by isnull(rtrim(p.PaymentName), rtrim(c.PaymentID)) order by label
