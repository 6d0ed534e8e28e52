-- The bill row of a customer receipt page.
select a.Payment_No id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Received_Date, 120) bill_date, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date,
    a.Amount amount, a.Payment payment, a.Remarks remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Payment a with (nolock) on a.Payment_No = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
