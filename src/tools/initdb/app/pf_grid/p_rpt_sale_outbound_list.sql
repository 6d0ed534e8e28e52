create procedure {{.AppSchemaName}}.p_rpt_sale_outbound_list
    {{template "sale_line_report_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    {{template "sale_line_report_list" .}}
end
