select a.SortingID id, a.SortingID code, a.Warehouse_No warehouse_id, w.name warehouse_name,
w.company_id, w.province warehouse_province, w.city warehouse_city, w.district warehouse_district,
w.address warehouse_address, w.mobile warehouse_mobile, w.tel warehouse_tel,
rtrim(a.Customer_ID) customer_id, rtrim(a.Customer_ID) customer_code, {{.CustomerName}} customer_name,
c.is_self_shop, c.province customer_province, c.city customer_city, c.district customer_district,
c.address customer_address, c.mobile customer_mobile,
convert(varchar(10), a.Sorting_Date, 120) bill_date, a.Input_Date created_at,
cast(isnull(a.Posted, 0) as int) state, rtrim(a.Operator) cuser_id, u.UserName cuser_name,
a.Saleman salesman_id, a.Saleman salesman_name, {{.AuditTime}} audit_time,
s.balance_account_id, s.balance_account_id balance_account_name,
{{.AppSchemaName}}.f_get_sale_distribute_received_money(a.SortingID) received_money,
{{.AppSchemaName}}.f_get_sale_distribute_change_money(a.SortingID) change_money,
replace(a.Remark, char(10), ' ') remark, a.FreightMode freight_mode_name
from Sorting a left join {{.AppSchemaName}}.v_warehouse w on w.id = a.Warehouse_No
left join {{.AppSchemaName}}.v_customer c on c.id = a.Customer_ID
left join {{.AppSchemaName}}.sale_distribute s on s.id = a.SortingID
left join [Right] u on u.UserNo = a.Operator where a.SortingID = ?
