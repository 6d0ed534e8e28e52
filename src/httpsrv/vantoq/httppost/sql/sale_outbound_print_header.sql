select a.DeliveryID id, a.DeliveryID code, a.Manual_ID manual_code, a.Warehouse_No warehouse_id,
    w.name warehouse_name, w.name outitem_name, w.company_id, w.province warehouse_province,
    w.city warehouse_city, w.district warehouse_district, w.address warehouse_address,
    w.mobile warehouse_mobile, w.tel warehouse_tel, w.avatar_url outitem_avatar_url,
    a.Customer_ID customer_id, a.Customer_ID customer_code, c.name _customer_na, c.abbrev _customer_abbrev,
    c.is_self_shop, c.province customer_province, c.city customer_city, c.district customer_district,
    c.address customer_address, c.mobile customer_mobile,
    convert(varchar(10), a.Delivery_Date, 120) bill_date, a.Input_Date created_at,
    isnull(cast(a.Posted as int), 0) state, a.Operator cuser_id, r.UserName cuser_name,
    a.Saleman salesman_id, a.Saleman salesman_name, a.PostedDate _posted_date, a.PostedTime _posted_time,
    o.balance_account_id, o.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_sale_outbound_received_money(a.DeliveryID) received_money,
    {{.AppSchemaName}}.f_get_sale_outbound_change_money(a.DeliveryID) change_money,
    replace(a.Remark, char(10), ' ') remark, a.FreightMode freight_mode_name
from dbo.Delivery a
left join {{.AppSchemaName}}.v_warehouse w on w.id = a.Warehouse_No
left join {{.AppSchemaName}}.v_customer c on c.id = a.Customer_ID
left join {{.AppSchemaName}}.sale_outbound o on o.id = a.DeliveryID
left join dbo.[Right] r on r.UserNo = a.Operator
where a.DeliveryID = ? and a.[Type] in (1, 2)
