select a.PdStockID id, a.PdStockID code, a.Customer_ID shop_id, ct.Customer_Na shop_name, ct.Abbrev _shop_abbrev,
    a.pdtimes pdtimes, convert(char(10), a.PdStock_Date, 120) bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name, a.PostedDate audit_time,
    replace(cast(a.remark as varchar(max)), char(10), ' ') remark
from PdStock a
left join Customer ct on a.Customer_ID = ct.Customer_ID
left join [Right] u on a.Operator = u.UserNo
where a.PdStockID = ?
