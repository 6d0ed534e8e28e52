create procedure {{.AppSchemaName}}.p_rpt_purchase_goods_detail_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @goods_id varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- Where the purchases of one goods came from: received, returned and net per supplier and day.
    set nocount on
    {{template "purchase_item_detail" .}}
end
