select p.kind, convert(char(10), p.bill_date, 120) bill_date, isnull(rtrim(p.bill_no), '') bill_no, p.amount,
    isnull(rtrim(u.UserName), '') person, isnull(rtrim(p.pay_way), '') pay_way, isnull(rtrim(p.remark), '') remark
from (
    select N'付款单' kind, a.Pay_Date bill_date, a.Payment_No bill_no, -a.Amount amount, a.Payment pay_way,
        cast(a.Remarks as varchar(200)) remark, a.Operator operator_id
    from Payments a with (nolock)
    where a.Posted = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Pay_Date) >= 0 and datediff(day, a.Pay_Date, @end_date) >= 0
    union all
    select N'应付费用', a.PayCharge_Date, a.PayCharge_No, a.Amount, a.Item, cast(a.Remark as varchar(200)), a.Operator
    from PayCharge a with (nolock)
    where a.Posted = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.PayCharge_Date) >= 0 and datediff(day, a.PayCharge_Date, @end_date) >= 0
) p
left join [Right] u on u.UserNo = p.operator_id
order by p.bill_date, p.bill_no
