-- The header of a sale outbound page; p.ordinary 0 (a self-run customer) gives zero money.
select a.DeliveryID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Delivery_Date, 120) bill_date, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date, a.Saleman salesman_name,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_outbound_received_money(a.DeliveryID) else 0 end received_money,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_outbound_change_money(a.DeliveryID) else 0 end change_money,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_outbound_express_money(a.DeliveryID) else 0 end express_money,
    a.Remark remark, a.[Mode] outbound_mode
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Delivery a with (nolock) on a.DeliveryID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
