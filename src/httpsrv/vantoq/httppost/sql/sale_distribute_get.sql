select top 1 a.SortingID id, a.SortingID code, a.Warehouse_No warehouse_id, w.Warehouse_Na warehouse_name,
    w.Company_ID company_id, a.Customer_ID customer_id, a.Customer_ID customer_code,
    c.Customer_Na _customer_na, c.Abbrev _customer_abbrev,
    case when c.Mathod in (N'自营', N'专柜') then 1 else 0 end is_self_shop,
    convert(varchar(10), a.Sorting_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, r.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name,
    rtrim(a.OrderID) order_id, rtrim(a.OrderID) order_code,
    o.balance_account_id, o.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_sale_distribute_received_money(a.SortingID) received_money,
    {{.AppSchemaName}}.f_get_sale_distribute_change_money(a.SortingID) change_money,
    a.Remark remark, a.FreightMode freight_mode_id, a.FreightMode freight_mode_name, a.[Type] outbound_mode,
    isnull(cast(a.Flag as int), 0) finished,
    case when a.Flag = 1 and d.DeliveryID is null then 1 else 0 end canceled,
    a.PostedDate _posted_date, a.PostedTime _posted_time, o.pay_datas
from dbo.Sorting a
left join dbo.Warehouse w on w.Warehouse_No = a.Warehouse_No
left join dbo.Customer c on c.Customer_ID = a.Customer_ID
left join {{.AppSchemaName}}.sale_distribute o on o.id = a.SortingID
left join dbo.[Right] r on r.UserNo = a.Operator
left join dbo.Delivery d on d.SortingID = a.SortingID
where a.SortingID = ?
