create procedure {{.AppSchemaName}}.p_rpt_pf_sales_analyse_by_goods_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Net wholesale sales per goods with their planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'goods_id varchar(100) null, goods_name varchar(100) null'
        set @keycols = N'goods_id, goods_name'
        set @skeys = N'rtrim(b.Goods_No), rtrim(g.Goods_Name)'
        set @rkeys = N'rtrim(b.Goods_No), rtrim(g.Goods_Name)'
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @wholesale = case when isnull(@include_self_customer, 0) = 0 then 1 else 0 end
        set @counts = 0
        set @order = case @order_type
            {{template "sales_analyse_orders" .}}
            when 'goods_code_asc' then N't.goods_id'
            when 'goods_name_asc' then N't.goods_name'
            else N't.goods_id' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, {{template "sales_analyse_figures" .}}, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
