select a.PuReceiptID id,a.PuReceiptID code,a.Manual_ID manual_code,a.Warehouse_No warehouse_id,w.Warehouse_Na
warehouse_name,w.Company_ID company_id,a.Customer_ID customer_id,a.Customer_ID
customer_code,{{.CustomerName}} customer_name,case when c.Mathod in (N'自营',N'专柜') then 1 else 0 end
is_self_shop,convert(varchar(10),a.Receipt_Date,120) bill_date,a.Input_Date created_at,cast(a.Posted as int)
state,a.Operator cuser_id,u.UserName cuser_name,a.Saleman salesman_id,a.Saleman
salesman_name,o.balance_account_id,o.balance_account_id
balance_account_name,{{.AppSchemaName}}.f_get_sale_inbound_return_paid_money(a.PuReceiptID)
paid_money,{{.AppSchemaName}}.f_get_sale_inbound_return_change_money(a.PuReceiptID)
change_money,{{.AppSchemaName}}.f_get_sale_inbound_return_express_money(a.PuReceiptID) express_money,a.Remark
remark,rtrim(a.DealereturnID) return_id,rtrim(a.DealereturnID) return_code,a.ReturnMode
return_mode_id,a.ReturnMode return_mode_name,a.PriceType outbound_mode,{{.AuditTime}} audit_time,o.pay_datas
from PuReceipt a
left join Warehouse w on w.Warehouse_No=a.Warehouse_No left join Customer c on
c.Customer_ID=a.Customer_ID
left join {{.AppSchemaName}}.sale_inbound_return o on o.id=a.PuReceiptID
left join [Right] u on u.UserNo=a.Operator where a.PuReceiptID=?
