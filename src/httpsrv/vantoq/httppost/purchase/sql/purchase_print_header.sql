select a.Purchase_ID id, a.Purchase_ID code, a.Manual_ID manual_code, a.Supply_No supplier_id,
    s.Supply_Abv supplier_name, convert(char(10), a.Purch_Date, 120) bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name, a.PostedDate audit_time,
    replace(a.Remark, char(10), ' ') remark
from Purchase a
left join Supply s on s.Supply_No = a.Supply_No
left join [Right] u on u.UserNo = a.Operator
where a.Purchase_ID = ?
