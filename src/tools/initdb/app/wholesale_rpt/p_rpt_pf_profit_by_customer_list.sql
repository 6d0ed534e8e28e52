create procedure {{.AppSchemaName}}.p_rpt_pf_profit_by_customer_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Wholesale net sales and profit at plan cost per customer (no purchases: they have no customer).
    set nocount on
    {{template "profit_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydef = N'customer_id varchar(100) null'
        set @key = N'customer_id'
        set @skey = N'rtrim(a.Customer_ID)'
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @pkey = N''
        set @pjoins = N''
        set @pwhere = N''
        set @order = case @order_type
            {{template "profit_orders" .}}
            when 'customer_code_asc' then N't.customer_id'
            when 'customer_name_asc' then N'' + case when @customer_abbrev_as_name = 1 then N'rtrim(cu.Abbrev)' else N'rtrim(cu.Customer_Na)' end + N''
            else N't.customer_id' end
        {{template "customer_return_lines" .}}
        {{template "profit_body" .}}

        set @sql = N'select row_number() over (order by ' + @order + N') id, t.customer_id, t.customer_id customer_code, ' + case when @customer_abbrev_as_name = 1 then N'rtrim(cu.Abbrev)' else N'rtrim(cu.Customer_Na)' end + N' customer_name,
                {{template "profit_sums" .}}
            into ' + @table + N'
            from ' + @tmp + N' t
            inner join dbo.Customer cu with (nolock) on t.customer_id = cu.Customer_ID
            group by t.customer_id, cu.Abbrev, cu.Customer_Na
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.customer_id, t.customer_code, t.customer_name, t.outbound_amount, t.return_amount, t.fact_sales_amount, t.profit,
        cast(case when isnull(t.fact_sales_amount, 0) = 0 then 0 else t.profit * 100 / t.fact_sales_amount end as decimal(18, 2)) sales_profit_rate'
    {{template "rpt_table_page" "t"}}
end
