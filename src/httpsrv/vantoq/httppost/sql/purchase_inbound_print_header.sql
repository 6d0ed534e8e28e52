select a.PuReceiptID id, a.PuReceiptID code, a.Warehouse_No warehouse_id, w.Warehouse_Na warehouse_name,
    a.Supply_No supplier_id, s.Supply_Na supplier_name, convert(char(10), a.Receipt_Date, 120) bill_date,
    a.Input_Date created_at, cast(a.Posted as int) state, a.Operator cuser_id, u.UserName cuser_name,
    o.balance_account_id, o.balance_account_id balance_account_name,
    {{.AppSchemaName}}.f_get_purchase_inbound_paid_money(a.PuReceiptID) paid_money,
    replace(a.Remark, char(10), ' ') remark,
    {{.AppSchemaName}}.f_get_supplier_payable_money(a.Supply_No, '') payable_money
from PuReceipt a
left join Warehouse w on w.Warehouse_No = a.Warehouse_No
left join Supply s on s.Supply_No = a.Supply_No
left join {{.AppSchemaName}}.purchase_inbound o on o.id = a.PuReceiptID
left join [Right] u on u.UserNo = a.Operator
where a.PuReceiptID = ?
