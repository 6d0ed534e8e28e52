create procedure {{.AppSchemaName}}.p_rpt_purchase_outbound_return_make
    {{template "purchase_line_report_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    {{template "purchase_line_report_make" .}}
end
