select a.Charge_No id, a.Charge_No code, a.manual_id manual_id, rtrim(a.Customer_ID) shop_id,
    c.Customer_Na shop_name, c.Abbrev _shop_abbrev, a.Charge_Date bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, case when a.Posted = 1 then N'已审核' else N'未审核' end state_text,
    a.Operator cuser_id, u.UserName cuser_name, a.Amount amount, a.Item fee_item_id, a.Item fee_item_name,
    a.Remarks remark
from ChargesEx a
left join Customer c on a.Customer_ID = c.Customer_ID
left join [Right] u on a.Operator = u.UserNo
where a.Charge_No = ?
