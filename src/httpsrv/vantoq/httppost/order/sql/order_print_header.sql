select a.OrderID id, a.OrderID code, a.Customer_ID customer_id, a.Customer_ID customer_code,
{{.CustomerName}} customer_name, ct.province customer_province, ct.city customer_city, ct.district customer_district,
ct.address customer_address, ct.mobile customer_mobile, convert(varchar(10), a.Order_Date, 120) bill_date,
a.Input_Date created_at, isnull(cast(a.Posted as int), 0) state, a.Operator cuser_id,
u.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name, a.PostedDate audit_time,
replace(a.Remark, char(10), ' ') remark, a.[Type] order_type, a.[Mode] order_mode, a.Manual_ID manual_code
from dbo.Orders a left join {{.AppSchemaName}}.v_customer ct on ct.id = a.Customer_ID
left join dbo.[Right] u on u.UserNo = a.Operator where a.OrderID = ?
