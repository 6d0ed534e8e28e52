create procedure {{.AppSchemaName}}.p_rpt_pf_profit_by_salesman_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Wholesale net sales and profit at plan cost per salesman of the bills (no purchases: they have no salesman).
    set nocount on
    {{template "profit_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydef = N'salesman_id varchar(100) null'
        set @key = N'salesman_id'
        set @skey = N'rtrim(a.Saleman)'
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @pkey = N''
        set @pjoins = N''
        set @pwhere = N''
        set @order = case @order_type
            {{template "profit_orders" .}}
            when 'salesman_code_asc' then N't.salesman_id'
            else N't.salesman_id' end
        {{template "customer_return_lines" .}}
        {{template "profit_body" .}}

        set @sql = N'select row_number() over (order by ' + @order + N') id, t.salesman_id,
                {{template "profit_sums" .}}
            into ' + @table + N'
            from ' + @tmp + N' t
            group by t.salesman_id
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.salesman_id, t.salesman_id salesman_code, t.salesman_id salesman_name, t.outbound_amount, t.return_amount, t.fact_sales_amount, t.profit,
        cast(case when isnull(t.fact_sales_amount, 0) = 0 then 0 else t.profit * 100 / t.fact_sales_amount end as decimal(18, 2)) sales_profit_rate'
    {{template "rpt_table_page" "t"}}
end
