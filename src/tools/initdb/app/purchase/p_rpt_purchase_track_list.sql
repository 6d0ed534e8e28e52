{{/*
Purchase order tracking: audited orders, then the audited receipts (warehouse and shop) and
returns (warehouse and shop to a supplier), each step as bill x goods x price x colour rows turned
into one row per size, written into one work table with its figures, then summed over the chosen
columns. In order-linked mode the receipts and returns that name a listed order count on that
order's row (and reduce or raise what is owed) whatever their date; every other one counts on a
row without an order number. @rawoutfields, @orderby, @columns and the id-table names come from
the server (its column map, its own work tables); search texts, days and the user are parameters.
*/ -}}
create procedure {{.AppSchemaName}}.p_rpt_purchase_track_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @bill_code varchar(100) = '',
    @date_scope int = 0,
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @suppliers varchar(100) = '',
    @provinces varchar(100) = '',
    @cities varchar(100) = '',
    @goodses varchar(100) = '',
    @brands varchar(100) = '',
    @categories varchar(100) = '',
    @years varchar(100) = '',
    @seasons varchar(100) = '',
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @select nvarchar(max), @source nvarchar(max), @work nvarchar(300),
        @listed nvarchar(300), @rows nvarchar(300), @cols nvarchar(300), @sums nvarchar(max),
        @goods_where nvarchar(max), @bill_where nvarchar(max), @lines nvarchar(max), @one nvarchar(max),
        @cells nvarchar(max), @terms nvarchar(max), @day sysname, @linked bit, @n int, @k int, @step int, @kind int,
        @order int, @received int, @returned int, @net int, @owed int, @bills nvarchar(300), @goods nvarchar(300),
        @colours nvarchar(300), @numbered nvarchar(300), @names nvarchar(max), @goods_names nvarchar(max),
        @unique nvarchar(100), @chosen nvarchar(max), @ranked nvarchar(max), @at int, @end int,
        @alias nvarchar(10), @keys nvarchar(max), @outs nvarchar(max), @joins nvarchar(max), @ord nvarchar(max)
    declare @kinds table (kind int identity(1, 1), step int, header sysname, bill_id sysname, goods sysname,
        detail sysname, goods_key sysname, bill_day sysname, price sysname, fixed nvarchar(100))
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."bill_date",a."supplier_code",a."supplier_abbrev",a."goods_code",a."avatar_url",'
            + N'a."goods_name",a."color_code",a."color_name",a."size",a."order_qty",a."order_amount",'
            + N'a."received_qty",a."received_amount",a."returned_qty",a."returned_amount",a."net_received_qty",'
            + N'a."net_received_amount",a."owed_qty",a."owed_amount",a."supplier_name",a."province",a."city",'
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @linked = case when charindex(N'a."bill_code"', @fields) > 0 then 1
            when @date_scope = 0 and (charindex(N'a."order_', @fields) > 0 or charindex(N'a."owed_', @fields) > 0
                or charindex(N'a."net_received_', @fields) > 0) then 1
            else 0 end
        set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @listed = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @bills = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @goods = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @colours = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @numbered = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'create table ' + quotename(@work) + N' (bill_code varchar(50) not null default '''','
            + N' bill_date varchar(50) not null default '''', supplier_code varchar(50) not null default '''','
            + N' goods_code varchar(50) not null default '''', color_code varchar(50) not null default '''','
            + N' [size] varchar(50) not null default '''','
            + N' order_qty int not null default 0, order_amount decimal(18, 2) not null default 0,'
            + N' received_qty int not null default 0, received_amount decimal(18, 2) not null default 0,'
            + N' returned_qty int not null default 0, returned_amount decimal(18, 2) not null default 0,'
            + N' net_received_qty int not null default 0, net_received_amount decimal(18, 2) not null default 0,'
            + N' owed_qty int not null default 0, owed_amount decimal(18, 2) not null default 0, bg int not null default 0)'
        exec sp_executesql @sql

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
        set @bill_where = @bill_where + {{template "supplier_right_term" "a.Supply_No"}} + @goods_where

        select @n = max(cnt) from (select count(*) cnt from dbo.DictSize group by Size_Class) s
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
                        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No',
                    @terms = N'isnull(a.Posted, 0) = 1' + fixed,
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
                        + N' inner join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No where ' + @terms + @bill_where
                        + N' and (isnull(@date_begin, '''') = '''' or cast(a.' + @day + N' as date) >= cast(@date_begin as date))'
                        + N' and (isnull(@date_end, '''') = '''' or cast(a.' + @day + N' as date) <= cast(@date_end as date))'
                        + case when @step > 1 and @linked = 1 then N' and not exists (select 1 from ' + quotename(@listed)
                            + N' o where o.bill_code = isnull(a.Purchase_ID, ''''))' else N'' end
                end
                set @kind = @kind + 1
            end

            set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @sql = N'select x.bill_code, x.bill_date, x.supplier_code, x.goods_no, x.price, x.colorid' + @sums
                + N' into ' + quotename(@rows) + N' from (' + substring(@lines, 12, len(@lines)) + N') x'
                + N' group by x.bill_code, x.bill_date, x.supplier_code, x.goods_no, x.price, x.colorid'
            exec sp_executesql @sql,
                N'@keywords varchar(100), @bill_code varchar(100), @date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
                @keywords, @bill_code, @date_begin, @date_end, @userid
            set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
            exec sp_executesql @sql
            exec dbo.p_GetColDataFromSize @RowTable = @rows, @ColTable = @cols

            -- What a size line adds to each figure: orders to what is ordered and owed, receipts
            -- to what came in, returns against it; owed moves only on an order's own row.
            select @order = case when @step = 1 then 1 else 0 end, @received = case when @step = 2 then 1 else 0 end,
                @returned = case when @step = 3 then 1 else 0 end,
                @net = case @step when 2 then 1 when 3 then -1 else 0 end,
                @owed = case @step when 2 then -1 else 1 end
            set @sql = N'insert into ' + quotename(@work) + N' (bill_code, bill_date, supplier_code, goods_code,'
                + N' color_code, [size], order_qty, order_amount, received_qty, received_amount, returned_qty,'
                + N' returned_amount, net_received_qty, net_received_amount, owed_qty, owed_amount)'
                + N' select bill_code, isnull(bill_date, ''''), isnull(supplier_code, ''''), goods_no, isnull(colorid, ''''),'
                + N' isnull([size], ''''), q * @order, q * price * @order, q * @received, q * price * @received,'
                + N' q * @returned, q * price * @returned, q * @net, q * price * @net,'
                + N' case when bill_code <> '''' then q * @owed else 0 end,'
                + N' case when bill_code <> '''' then q * price * @owed else 0 end'
                + N' from (select *, isnull(quantity, 0) q from ' + quotename(@cols) + N') s'
            exec sp_executesql @sql, N'@order int, @received int, @returned int, @net int, @owed int',
                @order, @received, @returned, @net, @owed
            set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
            exec sp_executesql @sql

            if @step = 1
            begin
                set @sql = N'select distinct bill_code, bill_date, supplier_code into ' + quotename(@listed)
                    + N' from ' + quotename(@work) + N' where bill_code <> '''''
                    + N'; create index idx_bill_code on ' + quotename(@listed) + N' (bill_code)'
                exec sp_executesql @sql
            end
            set @step = @step + 1
        end

        -- The bills (order, day, supplier), goods and colours of the work table with their output
        -- columns, ranked by the chosen ones; the figures are summed over the ranks and the size.
        set @sql = N'select row_number() over (order by r.bill_code, r.bill_date, r.supplier_code) k, 0 g, r.bill_code,'
            + N' r.bill_date, r.supplier_code, rtrim(st.Supply_Abv) supplier_abbrev, rtrim(st.Supply_Na) supplier_name,'
            + N' st.Province province, st.City city into ' + quotename(@bills)
            + N' from (select distinct bill_code, bill_date, supplier_code from ' + quotename(@work) + N') r'
            + N' inner join dbo.Supply st with (nolock) on st.Supply_No = r.supplier_code;'
            + N' select row_number() over (order by r.goods_code) k, 0 g, r.goods_code, v.avatar_url, v.name goods_name,'
            + N' v.category_name category, v.brand_name brand, v.sex_name sex, v.year_name [year], v.season_name season into '
            + quotename(@goods) + N' from (select distinct goods_code from ' + quotename(@work) + N') r'
            + N' inner join {{.AppSchemaName}}.v_goods v on v.id = r.goods_code;'
            + N' select row_number() over (order by r.goods_code, r.color_code) k, 0 g, r.goods_code, r.color_code,'
            + N' isnull(vc.color, '''') color_name into ' + quotename(@colours)
            + N' from (select distinct goods_code, color_code from ' + quotename(@work) + N') r'
            + N' left join dbo.vgoodscolor vc on vc.goods_no = r.goods_code and vc.colorid = r.color_code'
        exec sp_executesql @sql
        select @names = N'bill_code,bill_date,supplier_code,supplier_abbrev,supplier_name,province,city,',
            @goods_names = N'goods_code,avatar_url,goods_name,category,brand,sex,year,season,', @unique = N''
        {{template "purchase_line_ranks" .}}
        if charindex(N'a."size"', @fields) > 0
            select @keys = @keys + N', w.[size]', @outs = @outs + N', w.[size]', @source = @source + N', s.[size]'
        set @sql = N''
        set @k = 1
        while @k <= 10
        begin
            set @one = case (@k + 1) / 2 when 1 then N'order' when 2 then N'received' when 3 then N'returned'
                when 4 then N'net_received' else N'owed' end + case @k % 2 when 1 then N'_qty' else N'_amount' end
            select @sql = @sql + N', sum(w.' + @one + N') ' + @one, @source = N', s.' + @one + @source
            set @k = @k + 1
        end
        -- The bill's rank first, on its own: with the goods and colours in the same statement the
        -- engine guesses one row from the three-column join and loops over the rest.
        set @one = N'update w set bg = b.g from ' + quotename(@work) + N' w inner join ' + quotename(@bills) + N' b'
            + N' on b.bill_code = w.bill_code and b.bill_date = w.bill_date and b.supplier_code = w.supplier_code'
        exec sp_executesql @one
        set @sql = N'select ' + substring(@sql, 3, len(@sql)) + replace(@outs, N', s.', N', w.') + N' from (select w.*, gd.g gdg, cl.g clg from '
            + quotename(@work) + N' w inner join ' + quotename(@goods) + N' gd on gd.goods_code = w.goods_code'
            + N' inner join ' + quotename(@colours) + N' cl on cl.goods_code = w.goods_code and cl.color_code = w.color_code) w'
            + case when @keys = N'' then N'' else N' group by ' + replace(substring(@keys, 3, len(@keys)), N's.', N'w.') end
        set @source = substring(@source, 3, len(@source))
        {{template "purchase_line_numbered" .}}
        set @sql = N'drop table ' + quotename(@work) + N'; drop table ' + quotename(@listed)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
