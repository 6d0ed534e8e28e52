insert into {{.AppSchemaName}}.sale_outbound (id, salesman_id, balance_account_id, balance_account_name, created_at,
    pay_datas)
values (?, ?, ?, ?, getdate(), ?)
