select isnull(rtrim(p.PaymentName), '') label, sum(v.Amount) value from dbo.VipAddValue a with (nolock)
left join dbo.VipAddValuePayment v with (nolock) on a.VipAddValueID = v.VipAddValueID
left join dbo.RetailPayment p with (nolock) on v.PaymentID = p.PaymentID{{.Where}}
group by isnull(rtrim(p.PaymentName), '') order by label
