create procedure {{.AppSchemaName}}.p_rpt_purchase_analyse_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters_last" .}}
{{.WithEncryption}}
as
begin
    -- Purchases received from and returned to each supplier the user may see, through the
    -- warehouses and shops the user may see; each page row carries the supplier's payable now.
    set nocount on
    {{template "purchase_report_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            supplier_id varchar(100) null, supplier_name varchar(200) null, {{template "purchase_figure_columns" .}},
            first_inbound_date varchar(100) null, last_inbound_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'supplier_id, supplier_name', @keys = N'rtrim(a.Supply_No), rtrim(s.Supply_Na)', @typed = 0,
            @index = N'idx_supplier_id', @indexcol = N'supplier_id'
        set @joins = N'
                inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
                left join #lines# b on a.#id# = b.#id#
                left join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N'{{template "purchase_supplier_right" .}}'
        set @wright = N'{{template "purchase_warehouse_right" .}}'
        set @sright = N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                and (rc.Customer_ID = a.TinShop or rc.Customer_ID = N''全部''))'
        set @order = case @order_type
            {{template "purchase_report_orders" .}}
            when 'supplier_code_asc' then N'supplier_id'
            when 'supplier_name_asc' then N'supplier_name'
            else N'supplier_id, supplier_name' end
        {{template "purchase_report_body" .}}

        -- The first and last warehouse purchase receipt of all time, whatever the run's filters.
        set @sql = N'update t set first_inbound_date = convert(varchar(10), d.first_date, 120),
                last_inbound_date = convert(varchar(10), d.last_date, 120)
            from ' + @table + N' t
            inner join (select rtrim(p.Supply_No) supplier_id, min(p.Receipt_Date) first_date, max(p.Receipt_Date) last_date
                from dbo.PuReceipt p with (nolock)
                where p.Posted = 1 and p.[Type] = 1
                group by rtrim(p.Supply_No)) d on d.supplier_id = t.supplier_id'
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.supplier_id, t.supplier_id supplier_code, t.supplier_name,
        {{template "purchase_page_figures" .}}, t.first_inbound_date, t.last_inbound_date,
        {{.AppSchemaName}}.f_get_supplier_payable_money(t.supplier_id, '''') payable_money'
    {{template "rpt_table_page" "t"}}
end
