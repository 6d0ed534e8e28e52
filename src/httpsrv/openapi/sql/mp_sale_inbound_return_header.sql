-- The header of a customer return page; p.ordinary 0 (a self-run customer) gives zero money.
select a.PureceiptID id, rtrim(a.Customer_ID) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    convert(varchar(10), a.Receipt_Date, 120) bill_date, cast(a.Posted as int) state,
    a.PostedDate audit_time, convert(varchar(19), a.PostedDate, 120) audit_date, a.Saleman salesman_name,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_inbound_return_paid_money(a.PureceiptID) else 0 end paid_money,
    case when p.ordinary = 1 then {{.AppSchemaName}}.f_get_sale_inbound_return_change_money(a.PureceiptID) else 0 end change_money,
    a.Remark remark, a.PriceType outbound_mode
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.Pureceipt a with (nolock) on a.PureceiptID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
