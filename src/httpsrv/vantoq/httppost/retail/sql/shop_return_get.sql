select a.DealeReturnID id, a.DealeReturnID code, a.Warehouse_No warehouse_id, w.Warehouse_Na warehouse_name,
    a.Customer_ID shop_id, c.Customer_Na shop_name, c.Abbrev _shop_abbrev,
    convert(char(10), a.Return_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.PostedDate audit_time, a.Remark remark,
    a.PostedTime _posted_time
from DealeReturn a
left join Warehouse w on a.Warehouse_No = w.Warehouse_No
left join Customer c on a.Customer_ID = c.Customer_ID
left join [Right] u on a.Operator = u.UserNo
where a.DealeReturnID = ?
