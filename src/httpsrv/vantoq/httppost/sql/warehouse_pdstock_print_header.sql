select a.PdStockID id, a.PdStockID code, a.Warehouse_No warehouse_id, wt.Warehouse_Na warehouse_name,
    a.pdtimes pdtimes, convert(char(10), a.PdStock_Date, 120) bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name, a.PostedDate audit_time,
    replace(cast(a.remark as varchar(max)), char(10), ' ') remark
from PdStock a
left join Warehouse wt on a.Warehouse_No = wt.Warehouse_No
left join [Right] u on a.Operator = u.UserNo
where a.PdStockID = ?
