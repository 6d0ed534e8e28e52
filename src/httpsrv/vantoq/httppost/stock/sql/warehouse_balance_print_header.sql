select a.BalanceID id, a.BalanceID code, a.Warehouse_No warehouse_id, w.Warehouse_Na warehouse_name,
    convert(char(10), a.Balance_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.PostedDate audit_time,
    replace(cast(a.Remark as varchar(max)), char(10), ' ') remark
from Balance a
left join Warehouse w on a.Warehouse_No = w.Warehouse_No
left join [Right] u on a.Operator = u.UserNo
where a.BalanceID = ?
