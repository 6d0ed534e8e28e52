select a.DealereturnID id, a.DealereturnID code, a.Customer_ID shop_id,
    ct.Customer_Na shop_name, ct.Abbrev shop_abbrev,
    a.Supply_No supplier_id, st.Supply_Na supplier_name, a.Return_Date bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name, aa.balance_account_id,
    aa.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_shop_purchase_outbound_return_received_money(a.DealereturnID) received_money,
    replace(a.Remark, char(10), ' ') remark,
    {{.AppSchemaName}}.f_get_supplier_payable_money(a.Supply_No, '') payable_money
from Dealereturn a
left join Customer ct on a.Customer_ID = ct.Customer_ID
left join Supply st on a.Supply_No = st.Supply_No
left join {{.AppSchemaName}}.shop_purchase_outbound_return aa on a.DealereturnID = aa.id
left join [Right] u on a.Operator = u.UserNo
where a.DealereturnID = ?
