select a.OrderID id, a.OrderID code, rtrim(a.Customer_ID) customer_id, rtrim(a.Customer_ID) customer_code,
{{.CustomerName}} customer_name, convert(char(10), a.Order_Date, 120) bill_date, a.Input_Date created_at,
cast(isnull(a.Posted, 0) as int) state, cast(isnull(a.Flag, 0) as int) finished, a.Operator cuser_id,
u.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name, a.PostedDate audit_time,
a.Remark remark, a.[Type] order_type, isnull(a.[Mode], '') order_mode from Orders a
left join Customer c on c.Customer_ID = a.Customer_ID left join [Right] u on u.UserNo = a.Operator
where a.OrderID = ?
