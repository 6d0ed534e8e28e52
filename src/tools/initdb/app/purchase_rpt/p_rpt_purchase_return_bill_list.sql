create procedure {{.AppSchemaName}}.p_rpt_purchase_return_bill_list
    {{template "purchase_bill_list_parameters" .}}
{{.WithEncryption}}
as
begin
    -- The audited purchase returns to suppliers (a table of that kind only), one row per bill with
    -- its quantity, amount and tag-price amount, as stored (positive).
    set nocount on
    {{template "purchase_bill_list" .}}
end
