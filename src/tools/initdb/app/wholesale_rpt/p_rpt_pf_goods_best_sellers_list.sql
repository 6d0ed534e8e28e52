create procedure {{.AppSchemaName}}.p_rpt_pf_goods_best_sellers_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The 50 goods with the largest net wholesale quantity of the period.
    set nocount on
    declare @unsalable bit, @module varchar(100)
    select @unsalable = 0, @module = 'rpt_pf_goods_best_sellers'
    {{template "goods_top50_body" .}}
end
