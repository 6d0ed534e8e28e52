{{/*
Purchase order tracking: audited orders, then the audited receipts (warehouse and shop) and
returns (warehouse and shop to a supplier), each step as bill x goods x price x colour rows with
their size columns in one work table, then turned into one row per size with its figures and summed
over the chosen columns (as the purchase line reports: over ranks of small tables of the bills,
goods and colours). In order-linked mode the receipts and returns that name a listed order count on that
order's row (and reduce or raise what is owed) whatever their date; every other one counts on a
row without an order number. In the default order the run keeps its names apart (named_run_keep):
its grouped rows are written numbered with the ranks of their bill (an order, or the receipts and
returns of one day and supplier off any listed order), goods and colour, and a page names only its
own rows. @rawoutfields, @orderby, @columns and the id-table names come from the
server (its column map, its own work tables); search texts, days and the user are parameters.
*/ -}}
create procedure {{.AppSchemaName}}.p_rpt_purchase_track_make
    {{template "purchase_track_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @fields nvarchar(max),
        @select nvarchar(max), @source nvarchar(max), @work nvarchar(300),
        @listed nvarchar(300), @rows nvarchar(300), @cols nvarchar(300), @sums nvarchar(max),
        @goods_where nvarchar(max), @bill_where nvarchar(max), @lines nvarchar(max), @one nvarchar(max),
        @cells nvarchar(max), @terms nvarchar(max), @day sysname, @linked bit, @n int, @k int, @step int, @kind int,
        @keyed nvarchar(300), @bills nvarchar(300), @goods nvarchar(300),
        @colours nvarchar(300), @names nvarchar(max), @goods_names nvarchar(max),
        @unique nvarchar(100), @chosen nvarchar(max), @ranked nvarchar(max), @at int, @end int,
        @alias nvarchar(10), @keys nvarchar(max), @outs nvarchar(max), @joins nvarchar(max), @ord nvarchar(max),
        @row_id nvarchar(100), @target nvarchar(400),
        @brand_right nvarchar(max), @supplier_right nvarchar(max), @name nvarchar(400), @kept bit,
        @size_from nvarchar(max), @page_sql nvarchar(max), @side_bills nvarchar(300),
        @side_goods nvarchar(300), @side_colors nvarchar(300), @side_key nvarchar(10),
        @bill_figures nvarchar(300), @figures nvarchar(max), @size_lines nvarchar(200)
    declare @kinds table (kind int identity(1, 1), step int, header sysname, bill_id sysname, goods sysname,
        detail sysname, goods_key sysname, bill_day sysname, price sysname, fixed nvarchar(100))
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "purchase_track_fields" .}}
    {{template "drop_table_when_present" "@table"}}
    {{template "bill_run_drop_sides" .}}
    set @linked = case when charindex(N'a."bill_code"', @fields) > 0 then 1
        when @date_scope = 0 and (charindex(N'a."order_', @fields) > 0 or charindex(N'a."owed_', @fields) > 0
            or charindex(N'a."net_received_', @fields) > 0) then 1
        else 0 end
    set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @listed = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @bills = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @goods = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @colours = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @keyed = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')

    -- The goods terms (g) hold for every bill; the bill terms (a, its supplier st) add the
    -- search texts, the supplier lists and the supplier right.
    set @goods_where = N''
    {{template "goods_id_terms" "@goods_where"}}
    set @bill_where = N''
    if isnull(@keywords, '') <> ''
        set @bill_where = @bill_where + N' and (a.Purchase_ID like ''%'' + @keywords + ''%'' or a.Supply_No like ''%'' + @keywords + ''%'''
            + N' or st.Supply_Abv like ''%'' + @keywords + ''%'' or st.Supply_Na like ''%'' + @keywords + ''%'')'
    if isnull(@bill_code, '') <> '' set @bill_where = @bill_where + N' and a.Purchase_ID like ''%'' + @bill_code + ''%'''
    if isnull(@suppliers, '') <> ''
        set @bill_where = @bill_where + N' and a.Supply_No in (select id from ' + quotename(@suppliers) + N')'
    if isnull(@provinces, '') <> ''
        set @bill_where = @bill_where + N' and isnull(st.Province, '''') in (select id from ' + quotename(@provinces) + N')'
    if isnull(@cities, '') <> ''
        set @bill_where = @bill_where + N' and isnull(st.City, '''') in (select id from ' + quotename(@cities) + N')'
    set @bill_where = @bill_where + @goods_where
    -- The brand right joins every line's goods; the supplier right the bills that are not counted
    -- on a listed order (those count as the order does).
    {{template "right_keys" "brand"}}
    {{template "right_keys" "supplier"}}
    select @brand_right = {{template "right_join" "brand"}}, @supplier_right = {{template "right_join" "supplier"}}

    {{template "size_count"}}
    set @sums = N''
    set @cells = N''
    set @k = 1
    while @k <= isnull(@n, 0)
    begin
        set @sums = @sums + N', sum(x.S' + cast(@k as nvarchar(10)) + N') S' + cast(@k as nvarchar(10))
        set @cells = @cells + N', c.S' + cast(@k as nvarchar(10))
        set @k = @k + 1
    end

    insert into @kinds (step, header, bill_id, goods, detail, goods_key, bill_day, price, fixed) values
        (1, N'Purchase', N'Purchase_ID', N'PurchaseGoods', N'PurchaseDetail', N'PurchaseGoodsID', N'Purch_Date', N'Price', N''),
        (2, N'Pureceipt', N'PureceiptID', N'PureceiptGoods', N'PureceiptDetail', N'PureceiptGoodsID', N'Receipt_Date', N'UnitPrice', N' and a.[Type] = 1'),
        (2, N'ShopTin', N'ShopTinID', N'ShopTinGoods', N'ShopTinDetail', N'ShopTinGoodsID', N'Tin_Date', N'UnitPrice', N' and a.[Type] = 3'),
        (3, N'PuReturn', N'PuReturnID', N'PuReturnGoods', N'PuReturnDetail', N'PuReturnGoodsID', N'Receipt_Date', N'UnitPrice', N''),
        (3, N'Dealereturn', N'DealereturnID', N'DealereturnGoods', N'DealereturnDetail', N'DealereturnGoodsID', N'Return_Date', N'UnitPrice', N' and a.[Type] = 2')

    set @step = 1
    while @step <= 3
    begin
        -- Each bill kind of the step gives its lines (with the size columns), linked ones first.
        set @lines = N''
        set @kind = 1
        while @kind <= 5
        begin
            select @one = N' from dbo.' + header + N' a with (nolock)'
                    + N' inner join dbo.' + goods + N' b with (nolock) on b.' + bill_id + N' = a.' + bill_id
                    + N' inner join dbo.' + detail + N' c with (nolock) on c.' + goods_key + N' = b.' + goods_key
                    + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No' + @brand_right,
                @terms = N'a.Posted = 1' + fixed,
                @select = N' rtrim(b.Goods_No) goods_no, isnull(b.' + price + N', 0) price, rtrim(c.ColorID) colorid' + @cells,
                @day = bill_day
            from @kinds where kind = @kind and step = @step
            if @@rowcount = 1
            begin
                if @step > 1 and @linked = 1
                    set @lines = @lines + N' union all select o.bill_code, o.bill_date, o.supplier_code,' + @select + @one
                        + N' inner join ' + quotename(@listed) + N' o on o.bill_code = a.Purchase_ID where ' + @terms + @goods_where
                set @lines = @lines + N' union all select ' + case when @step = 1 then N'rtrim(a.Purchase_ID)' else N'''''' end
                    + N' bill_code, cast(cast(a.' + @day + N' as date) as char(10)) bill_date, rtrim(a.Supply_No) supplier_code,'
                    + @select + @one
                    + N' inner join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No' + @supplier_right
                    + N' where ' + @terms + @bill_where
                    + N' and (isnull(@date_begin, '''') = '''' or cast(a.' + @day + N' as date) >= cast(@date_begin as date))'
                    + N' and (isnull(@date_end, '''') = '''' or cast(a.' + @day + N' as date) <= cast(@date_end as date))'
                    + case when @step > 1 and @linked = 1 then N' and not exists (select 1 from ' + quotename(@listed)
                        + N' o where o.bill_code = isnull(a.Purchase_ID, ''''))' else N'' end
            end
            set @kind = @kind + 1
        end

        -- The step's rows, one per bill, goods, price and colour, go into the work table.
        set @sql = case when @step = 1 then N'' else N'insert into ' + quotename(@work) + N' ' end
            + N'select ' + cast(@step as nvarchar(10)) + N' step, x.bill_code, x.bill_date, x.supplier_code, x.goods_no,'
            + N' x.price, x.colorid' + @sums + case when @step = 1 then N' into ' + quotename(@work) else N'' end
            + N' from (' + substring(@lines, 12, len(@lines)) + N') x'
            + N' group by x.bill_code, x.bill_date, x.supplier_code, x.goods_no, x.price, x.colorid'
        exec sp_executesql @sql,
            N'@keywords varchar(100), @bill_code varchar(100), @date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
            @keywords, @bill_code, @date_begin, @date_end, @userid

        -- The listed orders: those with a line that has sizes. A goods number is one goods, so its
        -- size class is tested once per goods rather than by joining every goods to its sizes.
        if @step = 1
        begin
            set @sql = N'select distinct r.bill_code, isnull(r.bill_date, '''') bill_date,'
                + N' isnull(r.supplier_code, '''') supplier_code into ' + quotename(@listed) + N' from ' + quotename(@work) + N' r'
                + N' inner join dbo.Goods g with (nolock) on g.Goods_No = r.goods_no'
                + N' where r.bill_code <> '''' and g.Size_Class in (select d.Size_Class from dbo.DictSize d);'
                + N' create index idx_bill_code on ' + quotename(@listed) + N' (bill_code)'
            exec sp_executesql @sql
        end
        set @step = @step + 1
    end

    -- The bills (order, day, supplier), goods and colours of the work table with their output
    -- columns, ranked by the chosen ones.
    set @sql = N'select row_number() over (order by r.bill_code, r.bill_date, r.supplier_code) k, 0 g, r.bill_code,'
        + N' r.bill_date, r.supplier_code, rtrim(st.Supply_Abv) supplier_abbrev, rtrim(st.Supply_Na) supplier_name,'
        + N' st.Province province, st.City city into ' + quotename(@bills) + N' from (select distinct bill_code,'
        + N' cast(isnull(bill_date, '''') as varchar(50)) bill_date, cast(isnull(supplier_code, '''') as varchar(50)) supplier_code'
        + N' from ' + quotename(@work) + N') r inner join dbo.Supply st with (nolock) on st.Supply_No = r.supplier_code;'
        + N' select row_number() over (order by r.goods_code) k, 0 g, r.goods_code, v.avatar_url, v.name goods_name,'
        + N' v.category_name category, v.brand_name brand, v.sex_name sex, v.year_name [year], v.season_name season into '
        + quotename(@goods) + N' from (select distinct cast(goods_no as varchar(50)) goods_code from ' + quotename(@work) + N') r'
        + N' inner join {{.AppSchemaName}}.v_goods v on v.id = r.goods_code;'
        + N' select row_number() over (order by r.goods_code, r.color_code) k, 0 g, r.goods_code, r.color_code,'
        + N' isnull(vc.color, '''') color_name into ' + quotename(@colours) + N' from (select distinct'
        + N' cast(goods_no as varchar(50)) goods_code, cast(isnull(colorid, '''') as varchar(50)) color_code from '
        + quotename(@work) + N') r left join dbo.vgoodscolor vc on vc.goods_no = r.goods_code and vc.colorid = r.color_code'
    exec sp_executesql @sql
    select @names = N'bill_code,bill_date,supplier_code,supplier_abbrev,supplier_name,province,city,',
        @goods_names = N'goods_code,avatar_url,goods_name,category,brand,sex,year,season,', @unique = N''
    -- Kept with the names apart: the default order, which starts with the bill (order number, day
    -- and supplier), with the goods, colour and size that tell a bill's rows apart chosen. The
    -- receipts and returns off a listed order are bills of their own (no number, their day and
    -- supplier).
    set @kept = case when isnull(@orderby, '') = ''
        and left(@fields + N',', 46) = N'a."bill_code",a."bill_date",a."supplier_code",'
        and charindex(N'a."goods_code"', @fields) > 0 and charindex(N'a."color_code"', @fields) > 0
        and charindex(N'a."size"', @fields) > 0 then 1 else 0 end
    {{template "purchase_line_ranks" .}}
    -- The bill rank orders as the numbering does only while the three tell the ranks apart (texts
    -- equal under the collation do not).
    if @kept = 1
    begin
        set @sql = N'if exists (select 1 from ' + quotename(@bills + N'r')
            + N' group by r_bill_code, r_bill_date, r_supplier_code having count(*) > 1) set @kept = 0'
        exec sp_executesql @sql, N'@kept bit output', @kept output
    end

    -- The rows by the ranks (the bill's on its own: with the goods and colours in the same
    -- statement the engine guesses one row from its three-column join and loops over the rest),
    -- then one row per size.
    set @sql = N'select r.*, b.g bg into ' + quotename(@keyed) + N' from ' + quotename(@work) + N' r inner join '
        + quotename(@bills) + N' b on b.bill_code = r.bill_code and b.bill_date = isnull(r.bill_date, '''')'
        + N' and b.supplier_code = isnull(r.supplier_code, '''');'
        + N' select r.goods_no, r.step, case when r.bill_code <> '''' then 1 else 0 end linked, r.bg, gd.g gdg, cl.g clg,'
        + N' cast(r.price as decimal(18, 2)) price' + replace(@cells, N'c.', N'r.') + N' into ' + quotename(@rows)
        + N' from ' + quotename(@keyed) + N' r inner join ' + quotename(@goods) + N' gd on gd.goods_code = r.goods_no'
        + N' inner join ' + quotename(@colours) + N' cl on cl.goods_code = r.goods_no and cl.color_code = isnull(r.colorid, '''');'
        + N' create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
    exec sp_executesql @sql
    exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @rows, @ColTable = @cols

    {{template "purchase_line_size_from" .}}

    -- What a size line adds to each figure: orders to what is ordered and owed, receipts
    -- to what came in, returns against it; owed moves only on an order's own row.
    if charindex(N'a."size"', @fields) > 0
        select @keys = @keys + N', s.[size]', @outs = @outs + N', cast(isnull(s.[size], '''') as varchar(50)) [size]',
            @source = @source + N', s.[size]'
    set @figures = N'sum(case when s.step = 1 then s.q else 0 end) order_qty,'
        + N' sum(case when s.step = 1 then s.amount else 0 end) order_amount,'
        + N' sum(case when s.step = 2 then s.q else 0 end) received_qty,'
        + N' sum(case when s.step = 2 then s.amount else 0 end) received_amount,'
        + N' sum(case when s.step = 3 then s.q else 0 end) returned_qty,'
        + N' sum(case when s.step = 3 then s.amount else 0 end) returned_amount,'
        + N' sum(case s.step when 2 then s.q when 3 then -s.q else 0 end) net_received_qty,'
        + N' sum(case s.step when 2 then s.amount when 3 then -s.amount else 0 end) net_received_amount,'
        + N' sum(case when s.linked = 0 then 0 when s.step = 2 then -s.q else s.q end) owed_qty,'
        + N' sum(case when s.linked = 0 then 0 when s.step = 2 then -s.amount else s.amount end) owed_amount'
    set @size_lines = N'(select *, isnull(quantity, 0) q, cast(isnull(quantity, 0) * price as decimal(18, 2)) amount from '
    set @sql = N'select ' + @figures + @outs + N' from ' + @size_lines + @size_from + N') s'
        -- Only figures: one row of sums, or none without lines (not a row of nulls).
        + case when @keys = N'' then N' having count(*) > 0' else N' group by ' + substring(@keys, 3, len(@keys)) end
    set @bill_figures = N'order_qty, order_amount, received_qty, received_amount, returned_qty, returned_amount,'
        + N' net_received_qty, net_received_amount, owed_qty, owed_amount'
    set @source = N's.' + replace(@bill_figures, N', ', N', s.') + @source
    {{template "purchase_line_run" .}}
    set @sql = N'drop table ' + quotename(@work) + N'; drop table ' + quotename(@listed) + N'; drop table '
        + quotename(@keyed) + N'; drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
    exec sp_executesql @sql
end
