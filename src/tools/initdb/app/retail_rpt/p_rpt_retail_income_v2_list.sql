create procedure {{.AppSchemaName}}.p_rpt_retail_income_v2_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @groupfieldsstr varchar(max) = '',
    @show_cost bit = 0,
    @exclude_retail_order_id bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Retail income summed by the groupings the user chose ("-$-" + key + "-$-" in
    -- @groupfieldsstr); without one, one row of the whole selection. The grouping columns stand
    -- in a fixed order whatever the order of the choices.
    set nocount on

    declare @table nvarchar(300), @work nvarchar(300), @sql nvarchar(max), @cols nvarchar(max), @groups nvarchar(max),
        @names nvarchar(max), @where nvarchar(max), @order nvarchar(max), @page nvarchar(max), @g varchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @g = isnull(@groupfieldsstr, '')
        set @cols = N''
        set @groups = N''
        set @names = N''
        if charindex('-$-shop_id-$-', @g) > 0
        begin
            set @cols = @cols + N', rtrim(a.Customer_ID) shop_id, ct.Abbrev shop_abbrev'
            set @groups = @groups + N', a.Customer_ID, ct.Abbrev'
            set @names = @names + N', a.shop_id, a.shop_abbrev'
        end
        if charindex('-$-goods_id-$-', @g) > 0
        begin
            set @cols = @cols + N', rtrim(g.id) goods_id, g.avatar_url, g.name goods_name'
            set @groups = @groups + N', g.id, g.avatar_url, g.name'
            set @names = @names + N', a.goods_id, a.avatar_url, a.goods_name'
        end
        if charindex('-$-year-$-', @g) > 0
        begin
            set @cols = @cols + N', g.year_id [year]'
            set @groups = @groups + N', g.year_id'
            set @names = @names + N', a.[year]'
        end
        if charindex('-$-season-$-', @g) > 0
        begin
            set @cols = @cols + N', g.season_id season'
            set @groups = @groups + N', g.season_id'
            set @names = @names + N', a.season'
        end
        if charindex('-$-brand-$-', @g) > 0
        begin
            set @cols = @cols + N', g.brand_id brand'
            set @groups = @groups + N', g.brand_id'
            set @names = @names + N', a.brand'
        end
        if charindex('-$-category-$-', @g) > 0
        begin
            set @cols = @cols + N', g.category_id category'
            set @groups = @groups + N', g.category_id'
            set @names = @names + N', a.category'
        end
        if charindex('-$-category2-$-', @g) > 0
        begin
            set @cols = @cols + N', g.category2_id category2'
            set @groups = @groups + N', g.category2_id'
            set @names = @names + N', a.category2'
        end
        if charindex('-$-supplier_id-$-', @g) > 0
        begin
            set @cols = @cols + N', g.supplier_id, g.supplier_abbrev'
            set @groups = @groups + N', g.supplier_id, g.supplier_abbrev'
            set @names = @names + N', a.supplier_id, a.supplier_abbrev'
        end

        set @where = N' where a.Posted = 1'
        if @exclude_retail_order_id = 1 set @where = @where + N' and isnull(a.RetailOrderID, '''') = '''''
        set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))
            and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
                and (rb.Brand = g.brand_id or rb.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}

        set @sql = N'select 1 _tid_' + @cols + N', sum(b.Quantity) qty, sum(b.DiscountPrice * b.Quantity) amount,
                sum(g.unit_price * b.Quantity) unit_amount, cast(0 as decimal(18, 2)) avg_discount'
            + case when @show_cost = 1 then N', sum(p.CostPrice * b.Quantity) cost_amount,
                cast(0 as decimal(18, 2)) gross_profit, cast(0 as decimal(18, 2)) gross_margin' else N'' end
            + N' into ' + @work + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join {{.AppSchemaName}}.v_goods g on b.Goods_No = g.id'
            + case when @show_cost = 1 then N' left join dbo.vplan p with (nolock) on b.Goods_No = p.Goods_No' else N'' end
            + @where
            + case when @groups = N'' then N'' else N' group by ' + stuff(@groups, 1, 2, N'') end
        exec sp_executesql @sql, N'@userid varchar(50), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}

        set @sql = N'update ' + @work + N' set avg_discount = cast(amount / unit_amount as numeric(18, 2)) where unit_amount <> 0'
        if @show_cost = 1
            set @sql = @sql + N'
            update ' + @work + N' set gross_profit = isnull(amount, 0) - isnull(cost_amount, 0)
            update ' + @work + N' set gross_margin = cast(gross_profit / amount * 100 as decimal(18, 2)) where amount <> 0'
        exec sp_executesql @sql

        set @order = case when isnull(@orderby, '') <> '' then @orderby
            when @names <> N'' then stuff(@names, 1, 2, N'') else N'a._tid_' end
        set @sql = N'select row_number() over (order by ' + @order + N') id' + @names
            + N', a.qty, a.amount, a.unit_amount, a.avg_discount'
            + case when @show_cost = 1 then N', a.cost_amount, a.gross_profit, a.gross_margin' else N'' end
            + N' into ' + @table + N' from ' + @work + N' a
            create index idx_id on ' + @table + N' (id)
            drop table ' + @work
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id ordidx, t.*'
    {{template "rpt_table_page" "t"}}
end
