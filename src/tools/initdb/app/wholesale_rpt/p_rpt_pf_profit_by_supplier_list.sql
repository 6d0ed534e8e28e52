create procedure {{.AppSchemaName}}.p_rpt_pf_profit_by_supplier_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Wholesale net sales, profit at plan cost and net purchases per supplier of the goods.
    set nocount on
    {{template "profit_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydef = N'supplier_id varchar(100) null'
        set @key = N'supplier_id'
        set @skey = N'rtrim(g.Supply_No)'
        set @joins = N'
            inner join dbo.Supply s with (nolock) on g.Supply_No = s.Supply_No'
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @pkey = N'rtrim(a.Supply_No)'
        set @pjoins = N'
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No'
        set @pwhere = @where
        set @order = case @order_type
            {{template "profit_orders" .}}
            when 'supplier_code_asc' then N't.supplier_id'
            when 'supplier_name_asc' then N's.Supply_Na'
            else N't.supplier_id' end
        {{template "customer_return_lines" .}}
        {{template "profit_body" .}}

        set @sql = N'create index idx_tntmp_supplier_id on ' + @tmp + N' (supplier_id)
            select row_number() over (order by ' + @order + N') id, t.supplier_id, t.supplier_id supplier_code, rtrim(s.Supply_Na) supplier_name,
                {{template "profit_sums" .}}
            into ' + @table + N'
            from ' + @tmp + N' t
            inner join dbo.Supply s with (nolock) on t.supplier_id = s.Supply_No
            group by t.supplier_id, s.Supply_Na
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.supplier_id, t.supplier_code, t.supplier_name, {{template "profit_page_figures" .}}'
    {{template "rpt_table_page" "t"}}
end
