create procedure {{.AppSchemaName}}.p_rpt_receipt_list
    {{template "list_parameters" .}}{{template "receipt_list_parameters" .}}
{{.WithEncryption}}
as
begin
    -- The receipt report: the rows of the receipt grid.
    set nocount on

    {{template "receipt_list_body" .}}
end
