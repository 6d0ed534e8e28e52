create procedure {{.AppSchemaName}}.p_rpt_pf_profit_by_brand_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Wholesale net sales, profit at plan cost and net purchases per goods brand.
    set nocount on
    {{template "profit_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydef = N'brand_id varchar(100) null'
        set @key = N'brand_id'
        set @skey = N'rtrim(g.Brand)'
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @pkey = N'rtrim(g.Brand)'
        set @pjoins = N'
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No'
        set @pwhere = @where
        set @order = case @order_type
            {{template "profit_orders" .}}
            when 'brand_name_asc' then N't.brand_id'
            else N't.brand_id' end
        {{template "customer_return_lines" .}}
        {{template "profit_body" .}}

        set @sql = N'select row_number() over (order by ' + @order + N') id, t.brand_id,
                {{template "profit_sums" .}}
            into ' + @table + N'
            from ' + @tmp + N' t
            group by t.brand_id
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.brand_id, t.brand_id brand_code, t.brand_id brand_name, {{template "profit_page_figures" .}}'
    {{template "rpt_table_page" "t"}}
end
