select rtrim(t.paymentid) paymentid, rtrim(r.PaymentName) paymentname, sum(t.sale_amount) sale_amount,
    sum(t.vip_addvalue) vip_addvalue, sum(t.income) + sum(t.vip_addvalue) amount,
    sum(t.check_bills) + sum(t.vip_bills) bill_count, sum(t.check_bills) check_bill_count,
    sum(t.vip_bills) vip_bill_count
from (
    select p.PaymentID paymentid, sum(isnull(p.PayMoney, 0) - isnull(p.Balance, 0)) sale_amount,
        sum(case when isnull(m.NotInCome, 0) <> 0 or isnull(m.IsAddValue, 0) = 1 then 0
            else isnull(p.PayMoney, 0) - isnull(p.Balance, 0) end) income,
        count(distinct a.CheckID) check_bills, cast(0 as decimal(18, 2)) vip_addvalue, 0 vip_bills
    from vn_Check a
    inner join CheckPay p on p.CheckID = a.CheckID
    left join RetailPayment m on m.PaymentID = p.PaymentID
    where a.Posted = 1 and a.Customer_ID = ? and datediff(day, a.CheckDate, ?) = 0
    group by p.PaymentID
    union all
    select m.PaymentID, 0, 0, 0, sum(isnull(v.PayAmount, 0)), count(distinct v.VipAddValueID)
    from VipAddValue v
    left join RetailPayment m on m.PaymentName = v.payment
    where ? = 1 and v.Posted = 1 and v.Customer_ID = ? and datediff(day, v.VipAddValue_Date, ?) = 0
    group by m.PaymentID
    union all
    select vp.PaymentID, 0, 0, 0, sum(isnull(vp.Amount, 0)), count(distinct v.VipAddValueID)
    from VipAddValue v
    left join VipAddValuePayment vp on vp.VipAddValueID = v.VipAddValueID
    where ? = 0 and v.Posted = 1 and v.Customer_ID = ? and datediff(day, v.VipAddValue_Date, ?) = 0
    group by vp.PaymentID
) t
left join RetailPayment r on r.PaymentID = t.paymentid
group by t.paymentid, r.PaymentName
order by r.PaymentName
