create procedure {{.AppSchemaName}}.p_rpt_purchase_brand_analyse_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Purchases received and returned per brand, of the suppliers and brands the user may see.
    set nocount on
    {{template "purchase_item_analyse" .}}
end
