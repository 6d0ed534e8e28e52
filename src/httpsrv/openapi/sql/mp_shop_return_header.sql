-- The header of a shop return page. The return bill names no clerk: its row stays empty.
select a.DealereturnID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    rtrim(a.Warehouse_No) warehouse_id, rtrim(wt.Warehouse_Na) warehouse_name,
    convert(varchar(10), a.Return_Date, 120) bill_date, convert(varchar(19), a.PostedDate, 120) audit_date,
    '' salesman_name, replace(cast(a.Remark as varchar(max)), char(10), ' ') remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Dealereturn a with (nolock) on a.DealereturnID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No
