create procedure {{.AppSchemaName}}.p_rpt_purchase_goods_detail_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters_last" .}}
{{.WithEncryption}}
as
begin
    -- Where the purchases of one goods came from: received, returned and net per supplier and day.
    set nocount on
    {{template "purchase_item_detail" .}}
end
