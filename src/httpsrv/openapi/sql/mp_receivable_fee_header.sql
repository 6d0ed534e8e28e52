-- The bill row of a fee bill page.
select a.Charge_No id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Charge_Date, 120) bill_date, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date,
    a.Amount amount, a.Item item, a.Remarks remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Charges a with (nolock) on a.Charge_No = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
