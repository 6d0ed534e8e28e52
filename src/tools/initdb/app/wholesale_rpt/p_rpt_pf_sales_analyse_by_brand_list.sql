create procedure {{.AppSchemaName}}.p_rpt_pf_sales_analyse_by_brand_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Net wholesale sales per brand within the user's brand rights, with planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'brand varchar(100) null'
        set @keycols = N'brand'
        set @skeys = N'rtrim(g.Brand)'
        set @rkeys = N'rtrim(g.Brand)'
        set @joins = N''
        set @where = N''
        set @where = N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}
        set @wholesale = 1
        set @counts = 0
        set @order = case @order_type
            {{template "sales_analyse_orders" .}}
            when 'brand_asc' then N't.brand'
            else N't.brand' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.brand, {{template "sales_analyse_figures" .}}, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
