select a.CheckID id, a.CheckID code, a.Customer_ID shop_id, c.Customer_Na shop_name, c.Abbrev _shop_abbrev,
    convert(char(10), a.CheckDate, 120) bill_date, convert(varchar(19), a.CheckTime, 120) bill_time,
    a.Input_Date created_at, cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name,
    a.BuisnessManID salesman_id, b.Name salesman_name, a.PostedDate audit_time, a.Remark remark,
    a.Vip_Card vip_code
from vn_Check a
left join Customer c on a.Customer_ID = c.Customer_ID
left join BuisnessMan b on a.BuisnessManID = b.BuisnessManID
left join [Right] u on a.Operator = u.UserNo
where a.CheckID = ?
