select p.kind, convert(char(10), p.bill_date, 120) bill_date, isnull(rtrim(p.bill_no), '') bill_no, p.amount,
    isnull(rtrim(p.person), '') person, isnull(rtrim(p.pay_way), '') pay_way, isnull(rtrim(p.remark), '') remark,
    isnull(rtrim(c.Abbrev), '') abbrev
from (
    select N'收款单' kind, a.Received_Date bill_date, a.Payment_No bill_no, a.Amount amount, a.Saleman person,
        a.Payment pay_way, cast(a.Remarks as varchar(200)) remark, a.Customer_ID customer_id
    from Payment a with (nolock)
    where a.Posted = 1 and a.Customer_ID = @customer_id
        and cast(a.Received_Date as date) >= cast(@begin_date as date) and cast(a.Received_Date as date) <= cast(@end_date as date)
    union all
    select N'应收费用', a.Charge_Date, a.Charge_No, -a.Amount, a.Saleman, a.Item, cast(a.Remarks as varchar(200)),
        a.Customer_ID
    from Charges a with (nolock)
    where a.Posted = 1 and a.Customer_ID = @customer_id
        and cast(a.Charge_Date as date) >= cast(@begin_date as date) and cast(a.Charge_Date as date) <= cast(@end_date as date)
) p
left join Customer c with (nolock) on c.Customer_ID = p.customer_id
order by p.bill_date, p.bill_no
