create procedure {{.AppSchemaName}}.p_rpt_goods_structure_analyse_list
    @userid varchar(100),
    @target varchar(100),{{template "list_filter_parameters" .}}
    @show_cost bit = 0
{{.WithEncryption}}
as
begin
    -- Stock and retail sales of the goods grouped by one goods attribute, with average price,
    -- discount and sell-through.
    set nocount on
    declare @col sysname, @work nvarchar(300), @sql nvarchar(max), @limits nvarchar(max), @goods nvarchar(max),
        @params nvarchar(max), @dir nvarchar(10)
    set @col = case when @target = 'supplier' then N'Supply_No' else @target end
    -- The target names a column only when the goods table has it.
    if isnull(@col, N'') = N'' or col_length(N'dbo.Goods', @col) is null
    begin
        raiserror(N'无效的target参数: %s', 16, 1, @target)
        return
    end
    set @dir = case when @target = 'year' then N' desc' else N'' end
    set @limits = N''
    {{template "structure_limit" "year"}}
    {{template "structure_limit" "season"}}
    {{template "structure_limit" "category"}}
    {{template "structure_limit" "brand"}}
    {{template "structure_limit" "sex"}}
    if @supplier = '^-is-empty-$' set @limits = @limits + N' and isnull(g.Supply_No, '''') = '''''
    else if isnull(@supplier, '') <> '' set @limits = @limits + N' and g.Supply_No = @supplier'
    -- With a limit only goods that are not shut out count; without one every goods does.
    set @goods = case when @limits = N'' then N'' else N' and exists (select 1 from dbo.Goods g with (nolock)
        where g.Goods_No = s.Goods_No and isnull(g.ShutOut, 0) = 0' + @limits + N')' end
    set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
    set @work = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
    set @sql = N'create table ' + quotename(@work) + N' (goods_id varchar(100) not null, stock int null default 0,
            sales_quantity int null default 0, sales_amount numeric(18, 2) null default 0,
            unit_amount numeric(18, 2) null default 0, goods_unit_amount numeric(18, 2) null default 0,
            stock_cost_amount numeric(18, 2) null default 0)
        insert into ' + quotename(@work) + N' (goods_id, stock, stock_cost_amount)
        select s.Goods_No, sum(s.Quantity), isnull(sum(s.Quantity * p.CostPrice), 0)
        from dbo.Stock s with (nolock)
        inner join dbo.Warehouse w with (nolock) on s.Warehouse_No = w.Warehouse_No
        left join dbo.vPlan p with (nolock) on s.Goods_No = p.Goods_No
        where isnull(w.ShutOut, 0) = 0 and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid
            and (rw.Warehouse_No = s.Warehouse_No or rw.Warehouse_No = N''全部''))' + @goods + N'
        group by s.Goods_No
        insert into ' + quotename(@work) + N' (goods_id, stock, stock_cost_amount)
        select s.Goods_No, sum(s.Quantity), isnull(sum(s.Quantity * p.CostPrice), 0)
        from dbo.CStock s with (nolock)
        inner join dbo.Customer c with (nolock) on s.Customer_ID = c.Customer_ID
        left join dbo.vPlan p with (nolock) on s.Goods_No = p.Goods_No
        where isnull(c.ShutOut, 0) = 0 and {{template "retail_shop_right" "s.Customer_ID"}}' + @goods + N'
        group by s.Goods_No
        insert into ' + quotename(@work) + N' (goods_id, sales_quantity, sales_amount, unit_amount, goods_unit_amount)
        select s.Goods_No, sum(s.Quantity), sum(s.Quantity * s.DiscountPrice), sum(s.Quantity * s.UnitPrice),
            sum(s.Quantity * gp.UnitPrice)
        from dbo.vn_Check a with (nolock)
        inner join dbo.vn_CheckGoods s with (nolock) on a.CheckID = s.CheckID
        inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
        left join dbo.Goods gp with (nolock) on s.Goods_No = gp.Goods_No
        where a.Posted = 1 and isnull(c.ShutOut, 0) = 0 and {{template "retail_shop_right" "a.Customer_ID"}}' + @goods + N'
        group by s.Goods_No
        create index idx_goods_id on ' + quotename(@work) + N' (goods_id)'
    exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

    set @sql = N'select rtrim(isnull(g.' + quotename(@col) + N', '''')) ' + quotename(lower(@target)) + N',
            sum(t.stock) stock,' + case when @show_cost = 1 then N' sum(t.stock_cost_amount) stock_cost_amount,' else N'' end + N'
            sum(t.sales_quantity) sales_quantity, sum(t.sales_amount) sales_amount, sum(t.unit_amount) unit_amount,
            sum(t.goods_unit_amount) goods_unit_amount,
            case when isnull(sum(t.sales_quantity), 0) = 0 then cast(0 as numeric(18, 2))
                else cast(sum(t.sales_amount) / sum(t.sales_quantity) as numeric(18, 2)) end avg_price,
            case when isnull(sum(t.unit_amount), 0) = 0 then cast(0 as numeric(18, 2))
                else cast(sum(t.sales_amount) / sum(t.unit_amount) as numeric(18, 2)) end avg_discount,
            case when isnull(sum(t.sales_quantity), 0) + isnull(sum(t.stock), 0) = 0 then cast(0 as numeric(18, 2))
                else cast(cast(sum(t.sales_quantity) as numeric(18, 4)) * 100
                    / (isnull(sum(t.sales_quantity), 0) + isnull(sum(t.stock), 0)) as numeric(18, 2)) end sale_through_rate
        from ' + quotename(@work) + N' t
        inner join dbo.Goods g with (nolock) on t.goods_id = g.Goods_No
        group by rtrim(isnull(g.' + quotename(@col) + N', ''''))
        order by 1' + @dir + N'
        drop table ' + quotename(@work)
    exec sp_executesql @sql
end
