create procedure {{.AppSchemaName}}.p_receipt_v2_list
    {{template "list_parameters" .}}{{template "receipt_list_parameters" .}},
    @for_select bit = 0
{{.WithEncryption}}
as
begin
    -- The receipt grid; the picker flag changes nothing in its rows.
    set nocount on

    {{template "receipt_list_body" .}}
end
