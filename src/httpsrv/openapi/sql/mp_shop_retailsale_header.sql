-- The header of a shop retail sale page, over the retail bills of every shop.
select a.CheckID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.CheckDate, 120) bill_date, convert(varchar(19), a.PostedDate, 120) audit_date,
    bm.Name salesman_name, a.Remark remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.vn_Check a on a.CheckID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
left join dbo.BuisnessMan bm with (nolock) on bm.BuisnessManID = a.BuisnessManID
