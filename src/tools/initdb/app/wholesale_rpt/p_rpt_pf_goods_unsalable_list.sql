create procedure {{.AppSchemaName}}.p_rpt_pf_goods_unsalable_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The 50 goods in stock that have gone longest without an outbound.
    set nocount on
    declare @unsalable bit, @module varchar(100)
    select @unsalable = 1, @module = 'rpt_pf_goods_unsalable'
    {{template "goods_top50_body" .}}
end
