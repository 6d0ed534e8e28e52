-- The header of a sale distribution page; its remark shows each line feed as a blank.
select a.SortingID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Sorting_Date, 120) bill_date, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date, a.Saleman salesman_name,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_distribute_received_money(a.SortingID) else 0 end received_money,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_distribute_change_money(a.SortingID) else 0 end change_money,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_distribute_express_money(a.SortingID) else 0 end express_money,
    replace(cast(a.Remark as varchar(max)), char(10), ' ') remark, a.[Type] outbound_mode
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Sorting a with (nolock) on a.SortingID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
