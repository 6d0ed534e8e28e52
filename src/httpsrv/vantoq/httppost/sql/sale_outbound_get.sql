select a.DeliveryID id, a.DeliveryID code, a.Manual_ID manual_code, a.Warehouse_No warehouse_id,
    w.name warehouse_name, w.company_id, w.name outitem_name, w.avatar_url outitem_avatar_url,
    a.Customer_ID customer_id, a.Customer_ID customer_code, c.Customer_Na _customer_na, c.Abbrev _customer_abbrev,
    case when c.Mathod in (N'自营', N'专柜') then 1 else 0 end is_self_shop,
    convert(varchar(10), a.Delivery_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, r.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name,
    rtrim(a.SortingID) distribute_id, rtrim(a.SortingID) distribute_code,
    o.balance_account_id, o.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_sale_outbound_received_money(a.DeliveryID) received_money,
    {{.AppSchemaName}}.f_get_sale_outbound_change_money(a.DeliveryID) change_money,
    {{.AppSchemaName}}.f_get_sale_outbound_express_money(a.DeliveryID) express_money,
    a.Remark remark, a.FreightMode freight_mode_id, a.FreightMode freight_mode_name, a.Mode outbound_mode,
    a.PostedDate _posted_date, a.PostedTime _posted_time, o.pay_datas
from dbo.Delivery a
left join {{.AppSchemaName}}.v_warehouse w on w.id = a.Warehouse_No
left join dbo.Customer c on c.Customer_ID = a.Customer_ID
left join {{.AppSchemaName}}.sale_outbound o on o.id = a.DeliveryID
left join dbo.[Right] r on r.UserNo = a.Operator
where a.DeliveryID = ? and a.[Type] in (1, 2)
