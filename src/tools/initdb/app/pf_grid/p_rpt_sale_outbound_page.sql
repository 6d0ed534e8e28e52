create procedure {{.AppSchemaName}}.p_rpt_sale_outbound_page
    {{template "sale_line_page_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    {{template "sale_line_report_page" .}}
end
