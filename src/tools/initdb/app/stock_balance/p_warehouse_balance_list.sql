create procedure {{.AppSchemaName}}.p_warehouse_balance_list
    {{template "balance_list_parameters" .}}
{{template "balance_list_body" .}}
