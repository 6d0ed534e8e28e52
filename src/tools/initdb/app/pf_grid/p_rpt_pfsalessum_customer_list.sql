create procedure {{.AppSchemaName}}.p_rpt_pfsalessum_customer_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- One row per customer: outbound and returned figures of the period, their net, the bills of
    -- each kind, the net plan cost with the gross profit and margin, and the days since the
    -- customer's latest delivery. @rawoutfields, @orderby, @columns and the id-table names come
    -- from the server; the search text, days and the user are parameters.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @where nvarchar(max), @days nvarchar(max), @params nvarchar(max), @work nvarchar(100),
        @sum nvarchar(100), @resid nvarchar(100), @lines nvarchar(100), @key nvarchar(100), @joins nvarchar(300)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."customer_code",a."customer_abbrev",a."customer_name",a."opn_mode",a."region",a."customer_group",'
            + N'a."province",a."city",a."qty",a."amount",a."sales_qty",a."sales_amount",a."return_qty",a."return_amount",'
            + N'a."cost_amount",a."gross_profit",a."gross_margin",a."nonaccess_days",a."sales_bill_count",'
            + N'a."return_bill_count"' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sum = @work + N'_sum'
        set @sql = N'create table ' + quotename(@work) + N' (customer_id varchar(100), qty int not null default 0,'
            + N' amount numeric(18, 2) not null default 0, sales_qty int not null default 0,'
            + N' sales_amount numeric(18, 2) not null default 0, return_qty int not null default 0,'
            + N' return_amount numeric(18, 2) not null default 0, sales_bill_count int not null default 0,'
            + N' return_bill_count int not null default 0, cost_amount numeric(18, 2) not null default 0)'
        exec sp_executesql @sql

        set @where = N''
        {{template "sales_grid_customer_right" "@where"}}
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}, @userid varchar(100)'

        set @resid = N'customer_id'
        set @key = N'a.Customer_ID'
        set @joins = N''
        {{template "sales_grid_summary_bills" .}}

        -- The profit of the net amount over its cost and the margin as "25.00%" (empty without a
        -- net amount).
        set @sql = N'select s.*, cast(s.amount - s.cost_amount as numeric(18, 2)) gross_profit,'
            + N' cast(case when s.amount = 0 then '''' else cast(cast((s.amount - s.cost_amount) * 100 / s.amount'
            + N' as decimal(18, 2)) as varchar(30)) + ''%'' end as varchar(40)) gross_margin, 0 nonaccess_days'
            + N' into ' + quotename(@sum) + N' from (select w.customer_id, w.customer_id customer_code,'
            + N' ct.Abbrev customer_abbrev, ct.Customer_Na customer_name, ct.Mathod opn_mode, ct.Region region,'
            + N' ct.[Group] customer_group, ct.Province province, ct.City city, sum(w.qty) qty, sum(w.amount) amount,'
            + N' sum(w.sales_qty) sales_qty, sum(w.sales_amount) sales_amount, sum(w.return_qty) return_qty,'
            + N' sum(w.return_amount) return_amount, sum(w.sales_bill_count) sales_bill_count,'
            + N' sum(w.return_bill_count) return_bill_count, sum(w.cost_amount) cost_amount'
            + N' from ' + quotename(@work) + N' w inner join dbo.Customer ct with (nolock) on ct.Customer_ID = w.customer_id'
            + N' group by w.customer_id, ct.Abbrev, ct.Customer_Na, ct.Mathod, ct.Region, ct.[Group], ct.Province,'
            + N' ct.City) s'
            + N'; drop table ' + quotename(@work)
            + N'; create index idx_customer_id on ' + quotename(@sum) + N' (customer_id)'
        exec sp_executesql @sql
        -- The days since the latest audited delivery of any date.
        set @sql = N'update s set nonaccess_days = datediff(day, d.last_date, getdate()) from ' + quotename(@sum) + N' s'
            + N' inner join (select Customer_ID, max(Delivery_Date) last_date from dbo.Delivery with (nolock)'
            + N' where Posted = 1 and [Type] = 1 and Customer_ID in (select customer_id from ' + quotename(@sum) + N')'
            + N' group by Customer_ID) d on d.Customer_ID = s.customer_id'
        exec sp_executesql @sql
        {{template "sales_grid_result_table" .}}
    end

    {{template "sales_grid_page" .}}
end
