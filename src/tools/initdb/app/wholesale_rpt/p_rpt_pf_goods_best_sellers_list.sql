create procedure {{.AppSchemaName}}.p_rpt_pf_goods_best_sellers_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @brand_id varchar(100) = '',
    @category_id varchar(100) = '',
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
