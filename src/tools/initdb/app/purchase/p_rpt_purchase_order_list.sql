create procedure {{.AppSchemaName}}.p_rpt_purchase_order_list
    {{template "purchase_line_report_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    {{template "purchase_line_report_list" .}}
end
