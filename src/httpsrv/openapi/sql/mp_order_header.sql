-- The header of a sales order page.
select a.OrderID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Order_Date, 120) bill_date, a.[Type] order_type, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date, a.Saleman salesman_name,
    a.Remark remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.[Orders] a with (nolock) on a.OrderID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
