create procedure {{.AppSchemaName}}.p_rpt_sale_distribute_make
    {{template "sale_line_report_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    {{template "sale_line_report_make" .}}
end
