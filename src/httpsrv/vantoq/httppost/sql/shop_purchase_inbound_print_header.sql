select a.ShopTinID id, a.ShopTinID code, a.TinShop shop_id,
    ct.Customer_Na shop_name, ct.Abbrev shop_abbrev,
    a.Supply_No supplier_id, st.Supply_Na supplier_name, a.Tin_Date bill_date, a.Input_Date created_at,
    cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name, aa.balance_account_id,
    aa.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_shop_purchase_inbound_paid_money(a.ShopTinID) paid_money,
    replace(a.Remark, char(10), ' ') remark,
    {{.AppSchemaName}}.f_get_supplier_payable_money(a.Supply_No, '') payable_money
from ShopTin a
left join Customer ct on a.TinShop = ct.Customer_ID
left join Supply st on a.Supply_No = st.Supply_No
left join {{.AppSchemaName}}.shop_purchase_inbound aa on a.ShopTinID = aa.id
left join [Right] u on a.Operator = u.UserNo
where a.ShopTinID = ?
