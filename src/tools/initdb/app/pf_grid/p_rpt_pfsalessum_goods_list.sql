create procedure {{.AppSchemaName}}.p_rpt_pfsalessum_goods_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- One row per goods: outbound and returned figures of the period, their net, the bills of each
    -- kind, the net plan cost with the gross profit and margin, and the stock of the warehouses the
    -- user may see. @rawoutfields, @orderby, @columns and the id-table names come from the server;
    -- the search text, days and the user are parameters.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @where nvarchar(max), @goods nvarchar(max), @days nvarchar(max), @params nvarchar(max),
        @work nvarchar(100), @sum nvarchar(100), @resid nvarchar(100), @lines nvarchar(100), @key nvarchar(100),
        @joins nvarchar(300)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."goods_code",a."avatar_url",a."goods_name",a."category",a."brand",a."sex",a."year",a."season",'
            + N'a."qty",a."amount",a."sales_qty",a."sales_amount",a."return_qty",a."return_amount",a."cost_amount",'
            + N'a."gross_profit",a."gross_margin",a."warehouse_stock",a."sales_bill_count",a."return_bill_count"' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sum = @work + N'_sum'
        set @sql = N'create table ' + quotename(@work) + N' (goods_id varchar(100), qty int not null default 0,'
            + N' amount numeric(18, 2) not null default 0, sales_qty int not null default 0,'
            + N' sales_amount numeric(18, 2) not null default 0, return_qty int not null default 0,'
            + N' return_amount numeric(18, 2) not null default 0, sales_bill_count int not null default 0,'
            + N' return_bill_count int not null default 0, cost_amount numeric(18, 2) not null default 0,'
            + N' warehouse_stock int not null default 0)'
        exec sp_executesql @sql

        set @where = N''
        set @goods = N''
        {{template "sales_grid_customer_right" "@where"}}
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}, @userid varchar(100)'

        set @resid = N'goods_id'
        set @key = N'b.Goods_No'
        set @joins = N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
        set @where = @where + @goods
        {{template "sales_grid_summary_bills" .}}

        -- The stock of every warehouse the user may see, whatever the customer terms and days.
        set @where = N''
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid'
                + N' and (rw.Warehouse_No = b.Warehouse_No or rw.Warehouse_No = N''全部''))'
        if isnull(@warehouses, '') <> ''
            set @where = @where + N' and b.Warehouse_No in (select id from ' + quotename(@warehouses) + N')'
        set @sql = N'insert into ' + quotename(@work) + N' (goods_id, warehouse_stock)'
            + N' select rtrim(b.Goods_No), sum(isnull(b.Quantity, 0)) from dbo.Stock b with (nolock)'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where 1 = 1' + @where + @goods + N' group by b.Goods_No'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        -- The profit of the net amount over its cost and the margin as "25.00%" (empty without a
        -- net amount).
        set @sql = N'select s.*, cast(s.amount - s.cost_amount as numeric(18, 2)) gross_profit,'
            + N' cast(case when s.amount = 0 then '''' else cast(cast((s.amount - s.cost_amount) * 100 / s.amount'
            + N' as decimal(18, 2)) as varchar(30)) + ''%'' end as varchar(40)) gross_margin'
            + N' into ' + quotename(@sum) + N' from (select w.goods_id, w.goods_id goods_code, g.Goods_Name goods_name,'
            + N' gg.avatar_url, g.Brand brand, g.Category category, g.Sex sex, g.[Year] [year], g.Season season,'
            + N' g.Supply_No supplier_code, st.Supply_Na supplier_name, sum(w.qty) qty, sum(w.amount) amount,'
            + N' sum(w.sales_qty) sales_qty, sum(w.sales_amount) sales_amount, sum(w.return_qty) return_qty,'
            + N' sum(w.return_amount) return_amount, sum(w.sales_bill_count) sales_bill_count,'
            + N' sum(w.return_bill_count) return_bill_count, sum(w.cost_amount) cost_amount,'
            + N' sum(w.warehouse_stock) warehouse_stock'
            + N' from ' + quotename(@work) + N' w inner join dbo.Goods g with (nolock) on g.Goods_No = w.goods_id'
            + N' left join {{.AppSchemaName}}.goods gg with (nolock) on gg.id = w.goods_id'
            + N' left join dbo.Supply st with (nolock) on st.Supply_No = g.Supply_No'
            + N' group by w.goods_id, g.Goods_Name, gg.avatar_url, g.Brand, g.Category, g.Sex, g.[Year], g.Season,'
            + N' g.Supply_No, st.Supply_Na) s'
            + N'; drop table ' + quotename(@work)
        exec sp_executesql @sql
        {{template "sales_grid_result_table" .}}
    end

    {{template "sales_grid_page" .}}
end
