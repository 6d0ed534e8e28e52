select rtrim(p.PaymentID) paymentid, sum(p.PayMoney) paymoney, sum(p.Balance) balance,
    sum(isnull(p.PayMoney, 0) - isnull(p.Balance, 0)) amount
from vn_Check a
inner join CheckPay p on p.CheckID = a.CheckID
where a.Posted = 1 and a.Customer_ID = ? and datediff(day, a.CheckDate, ?) = 0
group by rtrim(p.PaymentID)
order by rtrim(p.PaymentID)
