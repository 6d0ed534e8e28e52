select a.CheckID id, a.CheckID code, a.Vip_Card vip_code, a.Customer_ID customer_id, a.Customer_ID customer_code,
    c.name customer_name, c.abbrev _customer_abbrev, c.province customer_province, c.city customer_city,
    c.district customer_district, c.address customer_address, c.mobile customer_mobile,
    convert(char(10), a.CheckDate, 120) bill_date, convert(varchar(19), a.CheckTime, 120) bill_time,
    a.Input_Date created_at, cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name,
    a.BuisnessManID salesman_id, b.Name salesman_name, a.PostedDate audit_time,
    replace(a.Remark, char(10), ' ') remark, a.manual_id manual_code
from {{.Header}} a
left join {{.AppSchemaName}}.v_customer c on a.Customer_ID = c.id
left join [Right] u on a.Operator = u.UserNo
left join BuisnessMan b on a.BuisnessManID = b.BuisnessManID
where a.CheckID = ?
