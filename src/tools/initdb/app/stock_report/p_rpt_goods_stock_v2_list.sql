create procedure {{.AppSchemaName}}.p_rpt_goods_stock_v2_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @show_cost bit = 0,
    @stockEndDateUseToday bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The goods stock report: on a reset, the stock of the goods, warehouses and shops the user
    -- may see and the filters leave, asked of the ERP's stock procedures by @stock_type, one row
    -- per goods in kxrpt.r<tag> and one per goods, colour and size in kxrpt.r<tag>_detail; then
    -- one page. Id tables and the tag reach statements only as quoted names, texts as values.
    set nocount on

    declare @table nvarchar(300), @detail nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @detail = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@detail"}}
        set @offset = 0

        declare @n int, @k int, @sizecols nvarchar(max), @sizesums nvarchar(max), @sizetotal nvarchar(max),
            @sizedefs nvarchar(max)
        {{template "size_count"}}
        set @n = isnull(@n, 0)
        set @k = 1
        set @sizecols = N''
        set @sizesums = N''
        set @sizetotal = N'0'
        set @sizedefs = N''
        while @k <= @n
        begin
            set @sizecols = @sizecols + N', s' + cast(@k as nvarchar(10))
            set @sizesums = @sizesums + N', sum(isnull(s' + cast(@k as nvarchar(10)) + N', 0)) s' + cast(@k as nvarchar(10))
            set @sizetotal = @sizetotal + N' + isnull(s' + cast(@k as nvarchar(10)) + N', 0)'
            set @sizedefs = @sizedefs + N', s' + cast(@k as nvarchar(10)) + N' int'
            set @k = @k + 1
        end

        declare @goods nvarchar(100), @wares nvarchar(100), @custs nvarchar(100), @pg nvarchar(100),
            @colours nvarchar(100), @sums nvarchar(100), @cells nvarchar(100), @res nvarchar(100),
            @work nvarchar(100)
        set @goods = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @wares = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @custs = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @pg = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @colours = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @sums = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @cells = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @work = N'##' + replace(cast(newid() as varchar(36)), '-', '')

        set @sql = N'create table ' + quotename(@pg) + N' (goods_id varchar(100), qty int not null default 0, '
            + N'ware_qty int not null default 0, shop_qty int not null default 0, '
            + N'amount numeric(18, 2) not null default 0, cost_amount numeric(18, 2)); '
            + N'create table ' + quotename(@colours) + N' (goods_no varchar(50), colorid varchar(20)' + @sizedefs + N')'
        exec sp_executesql @sql

        -- The barcode, less the suffix the site cuts off its scanned codes.
        declare @content varchar(100), @cut int, @barcode2 varchar(100)
        set @cut = 0
        set @barcode = rtrim(isnull(@barcode, ''))
        set @barcode2 = @barcode
        select @content = ltrim(rtrim(content)) from {{.AppSchemaName}}.option_setting
        where id = 'auto_cut_barcode_suffix_length'
        if isnull(@content, '') <> '' and @content not like '%[^0-9]%' and len(@content) < 9
            set @cut = cast(@content as int)
        if @cut > 0 and len(@barcode) > @cut set @barcode2 = left(@barcode, len(@barcode) - @cut)

        set @sql = N'select g.Goods_No goods_no into ' + quotename(@goods) + N' from dbo.Goods g with (nolock) '
            + N'where isnull(g.shutout, 0) = 0 and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid '
            + N'and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}
        if @barcode <> ''
            set @sql = @sql + N' and exists (select 1 from dbo.Barcode b where b.Goods_No = g.Goods_No '
                + N'and (b.Barcode = @barcode or b.Barcode = @barcode2))'
        set @sql = @sql + N'; create index idx_goods_no on ' + quotename(@goods) + N' (goods_no)'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}, @barcode2 varchar(100)',
            @userid, {{template "list_filter_arguments" .}}, @barcode2

        declare @today varchar(10), @proc nvarchar(200), @place nvarchar(100)
        set @today = convert(varchar(10), getdate(), 120)

        if @stock_item_type in (0, 1)
        begin
            set @sql = N'select w.Warehouse_No warehouse_no into ' + quotename(@wares) + N' from dbo.Warehouse w with (nolock) '
                + N'where exists (select 1 from dbo.RightWare r where r.UserNo = @userid and (r.Warehouse_No = w.Warehouse_No '
                + N'or r.Warehouse_No = N''全部''))'
            if isnull(@warehouses, '') <> ''
                set @sql = @sql + N' and w.Warehouse_No in (select warehouse_no from ' + quotename(@warehouses) + N')'
            else
            begin
                set @sql = @sql + N' and isnull(w.ShutOut, 0) = 0'
                if isnull(@ware_regions, '') <> ''
                    set @sql = @sql + N' and w.Region in (select id from ' + quotename(@ware_regions) + N')'
            end
            exec sp_executesql @sql, N'@userid varchar(100)', @userid
        end

        if @stock_item_type in (0, 2)
        begin
            set @sql = N'select c.Customer_ID customer_id into ' + quotename(@custs) + N' from dbo.Customer c with (nolock) '
                + N'where exists (select 1 from dbo.RightCust r where r.UserNo = @userid and (r.Customer_ID = c.Customer_ID '
                + N'or r.Customer_ID = N''全部''))'
            if isnull(@shops, '') <> ''
                set @sql = @sql + N' and c.Customer_ID in (select customer_id from ' + quotename(@shops) + N')'
            else
            begin
                set @sql = @sql + N' and isnull(c.shutout, 0) = 0'
                if isnull(@shop_regions, '') <> ''
                    set @sql = @sql + N' and c.Region in (select id from ' + quotename(@shop_regions) + N')'
            end
            if isnull(@opn_modes, '') <> ''
                set @sql = @sql + N' and c.Mathod in (select id from ' + quotename(@opn_modes) + N')'
            exec sp_executesql @sql, N'@userid varchar(100)', @userid
        end

        -- The stock of each place kind asked for, by the ERP procedure of the stock kind.
        declare @kind int
        set @kind = 1
        while @kind <= 2
        begin
            if (@kind = 1 and @stock_item_type in (0, 1)) or (@kind = 2 and @stock_item_type in (0, 2))
            begin
                set @res = N'##' + replace(cast(newid() as varchar(36)), '-', '')
                set @proc = case when @kind = 1 then case @stock_type when 0 then N'dbo.p_ReCalcStockByWarehouse'
                        when 1 then N'dbo.p_GetUsableStock' when 2 then N'dbo.p_ReCalcCurrentStockByWarehouseForWay' end
                    else case @stock_type when 0 then N'dbo.p_ReCalcStockByCustomer'
                        when 1 then N'dbo.p_GetUsableStockByCustomer' when 2 then N'dbo.p_ReCalcCurrentStockByCustomerForWay' end
                    end
                if @proc is not null
                begin
                    set @sql = N'exec ' + @proc + case when @kind = 1 then N' @Warehouse_No = '''', @WarehouseTable = @t'
                        else N' @Customer_ID = '''', @CustomerTable = @t' end + N', @GoodsTable = @g, @DataTable = @d'
                        + case when @stock_type = 0 and @stockEndDateUseToday = 1 then N', @EndDate = @today' else N'' end
                    set @place = case when @kind = 1 then @wares else @custs end
                    exec sp_executesql @sql, N'@t nvarchar(100), @g nvarchar(100), @d nvarchar(100), @today varchar(10)',
                        @place, @goods, @res, @today
                    set @sql = N'insert into ' + quotename(@pg) + N' (goods_id, '
                        + case when @kind = 1 then N'ware_qty' else N'shop_qty' end + N') select goods_no, sum(' + @sizetotal
                        + N') from ' + quotename(@res) + N' group by goods_no; '
                        + N'insert into ' + quotename(@colours) + N' (goods_no, colorid' + @sizecols + N') select goods_no, colorid'
                        + @sizesums + N' from ' + quotename(@res) + N' group by goods_no, colorid'
                    exec sp_executesql @sql
                end
            end
            set @kind = @kind + 1
        end

        -- Each goods and colour once, then one row per size.
        set @sql = N'create index idx_goods_id on ' + quotename(@pg) + N' (goods_id); '
            + N'select goods_no, colorid' + @sizesums + N' into ' + quotename(@sums) + N' from ' + quotename(@colours)
            + N' group by goods_no, colorid; create index idx_goods_no on ' + quotename(@sums) + N' (goods_no); '
            + N'create index idx_colorid on ' + quotename(@sums) + N' (colorid)'
        exec sp_executesql @sql
        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @sums, @ColTable = @cells

        set @sql = N'select rtrim(z.goods_no) goods_id, rtrim(z.colorid) color_id, rtrim(z.[size]) size_id, '
            + N'rtrim(v.color) color_name, g.Size_Class size_class, sum(isnull(z.quantity, 0)) quantity, 0 size_index into '
            + @detail + N' from ' + quotename(@cells) + N' z inner join dbo.Goods g on g.Goods_No = z.goods_no '
            + N'left join dbo.vgoodscolor v on v.goods_no = z.goods_no and v.ColorID = z.colorid '
            + N'group by z.goods_no, z.colorid, z.[size], v.color, g.Size_Class having sum(isnull(z.quantity, 0)) <> 0; '
            + N'create index idx_goods_id on ' + @detail + N' (goods_id); '
            + N'update d set size_index = isnull(s.DisplayIndex, 0) from ' + @detail + N' d '
            + N'inner join dbo.DictSize s on s.Size_Class = d.size_class and s.[size] = d.size_id'
        exec sp_executesql @sql

        set @sql = N'select rtrim(p.goods_id) goods_id, v.name goods_name, v.avatar_url, v.brand_name, v.category_name, '
            + N'v.category2_name, sum(p.ware_qty) + sum(p.shop_qty) qty, sum(p.ware_qty) ware_qty, sum(p.shop_qty) shop_qty, '
            + N'cast((sum(p.ware_qty) + sum(p.shop_qty)) * isnull(v.unit_price, 0) as numeric(18, 2)) amount, '
            + N'cast((sum(p.ware_qty) + sum(p.shop_qty)) * pl.CostPrice as numeric(18, 2)) cost_amount, '
            + N'v.unit_price, pl.CostPrice cost_price into ' + quotename(@work) + N' from ' + quotename(@pg) + N' p '
            + N'inner join {{.AppSchemaName}}.v_goods v on v.id = p.goods_id '
            + N'left join dbo.vplan pl on pl.Goods_No = p.goods_id '
            + N'group by p.goods_id, v.name, v.avatar_url, v.brand_name, v.category_name, v.category2_name, v.unit_price, '
            + N'pl.CostPrice'
        if @stock_state = 0 set @sql = @sql + N' having sum(p.ware_qty) + sum(p.shop_qty) <> 0'
        if @stock_state = 1 set @sql = @sql + N' having sum(p.ware_qty) + sum(p.shop_qty) > 0'
        if @stock_state = 2 set @sql = @sql + N' having sum(p.ware_qty) + sum(p.shop_qty) < 0'
        exec sp_executesql @sql

        set @sql = N'select cast(row_number() over (order by ' + case when isnull(@orderby, '') = '' then N'a.goods_id'
            else @orderby end + N', a.goods_id) as int) id, a.* into ' + @table + N' from ' + quotename(@work)
            + N' a; create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.goods_id as id, t.id as ordidx, t.goods_id, t.goods_name, '
        + N't.avatar_url, t.brand_name, t.category_name, t.category2_name, t.qty, t.ware_qty, t.shop_qty, t.amount, '
        + N't.unit_price, v.unit_price2, v.unit_price3, v.unit_price4, v.unit_price5, v.unit_price6'
        + case when @show_cost = 1 then N', t.cost_amount, t.cost_price' else N'' end
        + N' from ' + @table + N' t left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_id where t.id > @offset'
        + N' order by t.id'
    {{template "rpt_page_select" .}}
end
