select a.PuReceiptID id,a.PuReceiptID code,a.Manual_ID manual_code,a.Warehouse_No warehouse_id,w.name
warehouse_name,w.company_id,w.province warehouse_province,w.city warehouse_city,w.district
warehouse_district,w.address warehouse_address,w.mobile warehouse_mobile,w.tel
warehouse_tel,a.Customer_ID customer_id,a.Customer_ID customer_code,{{.CustomerName}}
customer_name,c.is_self_shop,c.province customer_province,c.city customer_city,c.district
customer_district,c.address customer_address,c.mobile customer_mobile,convert(varchar(10),a.Receipt_Date,120)
bill_date,a.Input_Date created_at,cast(a.Posted as int)
state,a.Operator cuser_id,u.UserName cuser_name,a.Saleman salesman_id,a.Saleman salesman_name,{{.AuditTime}}
audit_time,a.DealereturnID return_code,o.balance_account_id,o.balance_account_id
balance_account_name,{{.Sign}}*{{.AppSchemaName}}.f_get_sale_inbound_return_paid_money(a.PuReceiptID)
paid_money,{{.Sign}}*{{.AppSchemaName}}.f_get_sale_inbound_return_change_money(a.PuReceiptID)
change_money,replace(cast(a.Remark as varchar(500)),char(10),' ')
remark,a.ReturnMode return_mode_name from PuReceipt a left join {{.AppSchemaName}}.v_warehouse w on
w.id=a.Warehouse_No left join {{.AppSchemaName}}.v_customer c on c.id=a.Customer_ID left join
{{.AppSchemaName}}.sale_inbound_return o on o.id=a.PuReceiptID left join [Right] u on u.UserNo=a.Operator
where a.PuReceiptID=?
