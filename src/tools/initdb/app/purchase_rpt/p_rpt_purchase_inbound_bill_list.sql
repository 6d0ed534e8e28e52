create procedure {{.AppSchemaName}}.p_rpt_purchase_inbound_bill_list
    {{template "purchase_bill_list_parameters" .}}
{{.WithEncryption}}
as
begin
    -- The audited warehouse purchase receipts from suppliers, one row per bill with its quantity,
    -- amount and tag-price amount.
    set nocount on
    {{template "purchase_bill_list" .}}
end
