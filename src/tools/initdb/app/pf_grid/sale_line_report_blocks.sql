{{/*
The wholesale line reports (sale outbound, customer return, distribution): one body over the bill
kind that the procedure's variables name. LineHeader, LineGoods, LineDetail: the ERP tables;
LineBillId and LineGoodsKey: their keys; LineDate, LinePrice and LineMode: the bill day, the line's
settlement price and the bill's mode column; LineFixed: a fixed term of the bill header a, may be
empty; LineOutbound, LineReturn, LineDistribute: "1" for the kind, which gives the bills the line
came from or led to (dist_code and order_code; return_code; finished, outbound_code and
order_code). With LineReturn the goods and colour lines are those of the ERP generation.
Days are written as cast(cast(x as date) as char(10)), the same "yyyy-mm-dd" as convert style
120: a styled conversion looks up the session's language on every row on some servers, which
over the size rows of a year's bills cost most of a first page.
*/ -}}

{{- define "sale_line_report_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The result table from the rows in @source: @fields with the figures named in @figures
summed under their own names, grouped by the other fields (with none left, one row, or none
without rows), numbered by @orderby or else by every field; then its index. */ -}}
{{- define "summed_result_table"}}set @select = @fields
        set @group = N',' + @fields + N','
        set @k = 1
        while @k <= len(@figures)
        begin
            set @name = substring(@figures, @k, charindex(N',', @figures + N',', @k) - @k)
            set @select = replace(@select, N'a."' + @name + N'"', N'sum(a."' + @name + N'")"' + @name + N'"')
            set @group = replace(@group, N',a."' + @name + N'",', N',,')
            set @k = @k + len(@name) + 1
        end
        while charindex(N',,', @group) > 0 set @group = replace(@group, N',,', N',')
        set @group = case when @group = N',' then N'' else substring(@group, 2, len(@group) - 2) end
        if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.* into ' + @table
            + N' from (select ' + @select + N' from (' + @source + N') a'
            -- Only figures: one row of sums, or none without rows (not a row of nulls).
            + case when @group = N'' then N' having count(*) > 0' else N' group by ' + @group end + N') a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql{{end -}}

{{- /* The columns of a line's bill x, its customer ct and warehouse wt, and their joins to the
line table l by its bill_code, customer_code and warehouse_code, for a select's text: each line
starts with a plus. */ -}}
{{- define "sale_line_bill_columns"}}
                + N' x.Manual_ID manual_code, rtrim(ct.Abbrev) customer_abbrev, rtrim(ct.Customer_Na) customer_name,'
                + N' ct.Province province, ct.City city, rtrim(wt.Warehouse_Na) warehouse_name, x.Saleman salesman_name,'
                + N' x.{{.LineMode}} outbound_mode,'
                {{- if .LineOutbound}}
                + N' x.SortingID dist_code, x.OrderID order_code,'
                {{- end}}{{if .LineReturn}}
                + N' x.DealereturnID return_code,'
                {{- end}}{{if .LineDistribute}}
                + N' cast(isnull(x.Flag, 0) as int) finished, o.DeliveryID outbound_code, x.OrderID order_code,'
                {{- end}}
                + N' cast(cast(x.Input_Date as date) as char(10)) created_at,'
                + N' cast(cast(x.PostedDate as date) as char(10)) audited_at,'
                + N' cast(isnull(x.Posted, 0) as int) state, convert(varchar(500), x.Remark) remark'{{end -}}
{{- define "sale_line_bill_joins"}}
                + N' inner join dbo.{{.LineHeader}} x with (nolock) on x.{{.LineBillId}} = l.bill_code'
                + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = l.customer_code'
                + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = l.warehouse_code'
                {{- if .LineDistribute}}
                -- One outbound bill per distribution bill, so that a second one never counts its lines twice.
                + N' left join (select SortingID, min(DeliveryID) DeliveryID from dbo.Delivery with (nolock)'
                + N' where isnull(SortingID, '''') <> '''' group by SortingID) o on o.SortingID = l.bill_code'
                {{- end}}{{end -}}

{{- /* The output items of a wholesale line report as the procedure's @items: the chosen columns
(ord 0) and the order (ord 1, @orderby or else every chosen column), each with its direction, the
table it is read from (B the bill with its customer and warehouse, G the goods, C the goods'
colour, L the size line, F a summed figure) and, in the order, the run of neighbours from one
table that one rank stands for. @ranked is 1 when every item is a plain column of the report and
one at least is not a figure; else the result is summed over the text columns themselves. */ -}}
{{- define "sale_line_ranked_items"}}set @ranked = 1
        set @k = 1
        while @k <= len(@fields)
        begin
            set @p = charindex(N',', @fields + N',', @k)
            set @item = substring(@fields, @k, @p - @k)
            if left(@item, 3) = N'a."' and right(@item, 1) = N'"' and len(@item) > 4
                insert into @items (ord, name, dir) values (0, substring(@item, 4, len(@item) - 4), N'')
            else set @ranked = 0
            set @k = @p + 1
        end
        set @cur = case when isnull(@orderby, '') = '' then @fields else @orderby end
        set @k = 1
        while @k <= len(@cur)
        begin
            set @p = charindex(N',', @cur + N',', @k)
            set @item = ltrim(rtrim(substring(@cur, @k, @p - @k)))
            set @dir = N''
            if right(@item, 5) = N' desc' select @dir = N' desc', @item = rtrim(left(@item, len(@item) - 5))
            else if right(@item, 4) = N' asc' set @item = rtrim(left(@item, len(@item) - 4))
            if left(@item, 3) = N'a."' and right(@item, 1) = N'"' and len(@item) > 4
                insert into @items (ord, name, dir) values (1, substring(@item, 4, len(@item) - 4), @dir)
            else set @ranked = 0
            set @k = @p + 1
        end
        update @items set kind = case
            when name in (N'bill_code', N'manual_code', N'bill_date', N'customer_code', N'customer_abbrev',
                N'customer_name', N'province', N'city', N'warehouse_code', N'warehouse_name', N'salesman_name',
                N'outbound_mode', N'created_at', N'audited_at', N'state', N'remark'
                {{- if .LineOutbound}}, N'dist_code', N'order_code'{{end}}
                {{- if .LineReturn}}, N'return_code'{{end}}
                {{- if .LineDistribute}}, N'finished', N'outbound_code', N'order_code'{{end}}) then N'B'
            when name in (N'goods_code', N'avatar_url', N'goods_name', N'category', N'brand', N'year', N'season',
                N'sex') then N'G'
            when name in (N'color_code', N'color_name') then N'C'
            when name in (N'size', N'price', N'unit_price') then N'L'
            when name in (N'quantity', N'amount', N'unit_amount') then N'F' end
        if exists (select 1 from @items where kind is null)
            or not exists (select 1 from @items where ord = 0 and kind <> N'F')
            or exists (select 1 from @items o where o.ord = 1
                and not exists (select 1 from @items f where f.ord = 0 and f.name = o.name))
            set @ranked = 0
        -- Neighbours in the order from the bill, goods or colour table make one run; a line column is
        -- a run of its own.
        set @run = 0
        set @cur_kind = N''
        set @p = 0
        while exists (select 1 from @items where ord = 1 and pos > @p)
        begin
            select top 1 @p = pos, @kind = kind from @items where ord = 1 and pos > @p order by pos
            if not (@kind = @cur_kind and @kind in (N'B', N'G', N'C')) set @run = @run + 1
            update @items set run = @run where pos = @p
            set @cur_kind = @kind
        end{{end -}}

{{- /* The texts of the ranked result from @items: the order (@order, a rank per run of bill,
goods or colour columns, a line column as it is), the ranks the keyed lines carry (@ranks), the
output list (@out) and the line columns summed (@line_select) or as they are (@line_plain), with
their grouping (@line_group). No table is read. */ -}}
{{- define "sale_line_ranked_texts"}}-- The order: a rank per run of bill, goods or colour columns, a line column as it is. The
    -- lines are grouped by the order's columns first, so that their grouping leaves them in
    -- nearly the order they are numbered in.
    select @rank_b = N'', @rank_g = N'', @rank_c = N'', @order = N'', @cur = N'', @cur_run = 0,
        @cur_kind = N'', @select = N'', @line_group = N'', @ranks = N'', @p = 0
    while 1 = 1
    begin
        set @kind = null
        select top 1 @p = pos, @kind = kind, @run = run, @name = name, @dir = dir
        from @items where ord = 1 and pos > @p order by pos
        if @cur_run > 0 and (@kind is null or @run <> @cur_run) and @cur_kind in (N'B', N'G', N'C')
        begin
            set @item = N'o' + cast(@cur_run as nvarchar(10))
            set @cur = N', dense_rank() over (order by ' + @cur + N') ' + @item
            if @cur_kind = N'B' set @rank_b = @rank_b + @cur
            if @cur_kind = N'G' set @rank_g = @rank_g + @cur
            if @cur_kind = N'C' set @rank_c = @rank_c + @cur
            select @order = @order + N',q.' + @item, @select = @select + N', l.' + @item,
                @line_group = @line_group + N', l.' + @item, @ranks = @ranks + N', ' + lower(@cur_kind) + N'.' + @item
            set @cur = N''
        end
        if @kind is null break
        if @kind in (N'B', N'G', N'C')
            set @cur = @cur + case when @cur = N'' then N'' else N',' end + quotename(@name) + @dir
        else
            set @order = @order + N',q.' + quotename(@name) + @dir
        if @kind = N'L'
            set @line_group = @line_group + N', ' + case @name when N'size'
                then N'cast(isnull(l.[size], '''') as varchar(50))' else N'cast(l.' + @name + N' as decimal(18, 2))' end
        select @cur_run = @run, @cur_kind = @kind
    end
    set @order = substring(@order, 2, len(@order))

    -- The chosen columns: the output list, each table's columns for its rank, the line columns.
    select @out = N'', @group_b = N'', @group_g = N'', @group_c = N'', @line_select = @select,
        @line_plain = @select, @p = 0
    while 1 = 1
    begin
        set @kind = null
        select top 1 @p = pos, @kind = kind, @name = name from @items where ord = 0 and pos > @p order by pos
        if @kind is null break
        set @out = @out + N', ' + case when @kind in (N'B', N'G', N'C') then lower(@kind) else N's' end + N'.' + quotename(@name)
        if @kind = N'B' set @group_b = @group_b + case when @group_b = N'' then N'' else N',' end + quotename(@name)
        if @kind = N'G' set @group_g = @group_g + case when @group_g = N'' then N'' else N',' end + quotename(@name)
        if @kind = N'C' set @group_c = @group_c + case when @group_c = N'' then N'' else N',' end + quotename(@name)
        if @kind = N'L'
        begin
            set @item = case @name when N'size' then N'cast(isnull(l.[size], '''') as varchar(50))'
                else N'cast(l.' + @name + N' as decimal(18, 2))' end
            set @line_select = @line_select + N', ' + @item + N' ' + quotename(@name)
            set @line_plain = @line_plain + N', ' + @item + N' ' + quotename(@name)
            if not exists (select 1 from @items where ord = 1 and name = @name)
                set @line_group = @line_group + N', ' + @item
        end
        if @kind = N'F'
            set @line_select = @line_select + case @name
                when N'quantity' then N', sum(isnull(l.quantity, 0)) quantity'
                when N'amount' then N', sum(cast(l.price * isnull(l.quantity, 0) as decimal(18, 2))) amount'
                else N', sum(cast(l.unit_price * isnull(l.quantity, 0) as decimal(18, 2))) unit_amount' end
        -- Of the type the sum gives on SQL Server (decimal(38, 2) from decimal(18, 2)).
        if @kind = N'F'
            set @line_plain = @line_plain + case @name
                when N'quantity' then N', isnull(l.quantity, 0) quantity'
                when N'amount' then N', cast(cast(l.price * isnull(l.quantity, 0) as decimal(18, 2)) as decimal(38, 2)) amount'
                else N', cast(cast(l.unit_price * isnull(l.quantity, 0) as decimal(18, 2)) as decimal(38, 2)) unit_amount' end
    end{{end -}}

{{- /* The statement @sql that writes the size rows of @size_rows (a quoted table name or a derived
table) numbered by @order into @target, each row's number as @row_id gives it from the row's place
(s.id), their names joined by row from the name tables @bills_n, @goods_n and @colors_n (quoted
names); with @merge, rows of equal columns are summed first. */ -}}
{{- define "sale_line_numbered_rows"}}set @sql = N'select ' + @row_id + @out + N' into ' + @target
        + N' from (select row_number() over (order by ' + @order + N') id, q.*'
        + case when @merge = 1 then N' from (select min(l.rb) rb, min(l.rg) rg, min(l.rc) rc' + @line_select
            else N' from (select l.rb, l.rg, l.rc' + @line_plain end
        + N' from ' + @size_rows + N' l'
        + case when @merge = 1
            then N' group by ' + substring(@line_group + N', ', 3, len(@line_group)) + N'l.bgr, l.ggr, l.cgr' else N'' end
        + N') q) s inner join ' + @bills_n + N' b on b.rid = s.rb'
        + N' inner join ' + @goods_n + N' g on g.rid = s.rg'
        + N' inner join ' + @colors_n + N' c on c.rid = s.rc'{{end -}}

{{- /* The result table from @rows by the ranks of @items. The bills, goods and colours of @rows are
given integer keys once, in a small table each; the names are read once per bill, goods and colour,
each row with the rank of its chosen columns (gr: equal columns, equal rank) and of each run of the
order (o<run>). The summed lines take those ranks and the row of their names before their sizes
become rows, so that no pass over the size lines joins or compares text but the size's own: the
size lines are summed over the ranks and the chosen line columns, numbered by the order's ranks,
and only then are the names joined, row by row. The same rows, in the same order and grouping, as
summing over the text columns themselves. A bill number names one bill, as the bill table's key. */ -}}
{{- define "sale_line_ranked_result"}}set @keyed = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @bills = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @goods = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @colors = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            -- A tag price is the customer's for the goods: the price column once per customer, the
            -- goods' price columns once per goods, both carried by the key tables.
            set @price_customers = N'select customer_code from ' + quotename(@rows)
            {{template "tag_price_columns" .}}
            -- The lines came with their keys (bk, gk, ck): each key table is a grouping of the lines
            -- by its integer, so that no pass over the lines compares text.
            set @sql = N'select k.*, p.price_column into ' + quotename(@bills) + N' from (select bk, max(bill_code) bill_code,'
                + N' cast(cast(max(bill_date) as date) as char(10)) bill_date, isnull(rtrim(max(warehouse_code)), '''') warehouse_code,'
                + N' isnull(rtrim(max(customer_code)), '''') customer_code from ' + quotename(@rows) + N' group by bk) k'
                + N' left join #price_columns p on p.customer_id = k.customer_code;'
                + N' select k.*, g.UnitPrice, g.DpPrice2, g.DpPrice3, g.DpPrice4, g.DpPrice5, g.DpPrice6, g.DpPrice7,'
                + N' g.DpPrice8, g.DpPrice9, g.DpPrice10, g.DpPrice11, g.DpPrice12 into ' + quotename(@goods)
                + N' from (select gk, rtrim(max(goods_no)) goods_no from ' + quotename(@rows) + N' group by gk) k'
                + N' left join dbo.Goods g with (nolock) on g.Goods_No = k.goods_no;'
                + N' select ck, max(goods_no) goods_no, isnull(rtrim(max(colorid)), '''') colorid into ' + quotename(@colors)
                + N' from ' + quotename(@rows) + N' group by ck;'
                -- Indexed keys tell the planner that each line meets one row of them.
                + N' create unique index idx_key on ' + quotename(@bills) + N' (bk);'
                + N' create unique index idx_key on ' + quotename(@goods) + N' (gk);'
                + N' create unique index idx_key on ' + quotename(@colors) + N' (ck)'
            exec sp_executesql @sql
            drop table #price_columns

            {{template "sale_line_ranked_texts" .}}

            -- Once per bill, goods and colour, with every row its joins give, and the ranks of each.
            set @k = 1
            while @k <= 3
            begin
                if @k = 1
                    select @name = @bills, @key = N'bk', @cur = @group_b, @item = @rank_b, @source = N'select l.bk,'
                        + N' cast(l.bill_code as varchar(50)) bill_code, cast(l.bill_date as varchar(50)) bill_date,'
                        + N' cast(l.customer_code as varchar(50)) customer_code, cast(l.warehouse_code as varchar(50)) warehouse_code,'
                        {{- template "sale_line_bill_columns" .}}
                        + N' from ' + quotename(@bills) + N' l'
                        {{- template "sale_line_bill_joins" .}}
                if @k = 2
                    select @name = @goods, @key = N'gk', @cur = @group_g, @item = @rank_g, @source = N'select l.gk,'
                        + N' cast(l.goods_no as varchar(50)) goods_code, v.avatar_url, v.name goods_name,'
                        + N' v.category_name category, v.brand_name brand, v.year_name [year], v.season_name season,'
                        + N' v.sex_name sex from ' + quotename(@goods) + N' l'
                        + N' inner join {{.AppSchemaName}}.v_goods v with (nolock) on v.id = l.goods_no'
                if @k = 3
                    select @name = @colors, @key = N'ck', @cur = @group_c, @item = @rank_c, @source = N'select l.ck,'
                        + N' cast(l.colorid as varchar(50)) color_code, vc.color color_name from ' + quotename(@colors) + N' l'
                        + N' left join dbo.vgoodscolor vc on vc.goods_no = l.goods_no and vc.colorid = l.colorid'
                set @sql = N'select row_number() over (order by (select null)) rid, q.*, '
                    + case when @cur = N'' then N'1' else N'dense_rank() over (order by ' + @cur + N')' end + N' gr'
                    + @item + N' into ' + quotename(@name + N'n') + N' from (' + @source + N') q'
                exec sp_executesql @sql
                set @sql = N'if exists (select 1 from ' + quotename(@name + N'n') + N' group by ' + @key + N' having count(*) > 1)'
                    + N' begin create index idx_key on ' + quotename(@name + N'n') + N' (' + @key + N');'
                    + N' insert into #name_dups (k) values (' + cast(@k as nvarchar(10)) + N') end'
                    + N' else create unique index idx_key on ' + quotename(@name + N'n') + N' (' + @key + N');'
                    + N' create unique index idx_rid on ' + quotename(@name + N'n') + N' (rid)'
                exec sp_executesql @sql
                set @k = @k + 1
            end

            -- The size lines summed over the ranks and numbered, then the names joined by row. When the
            -- chosen columns name the bill, goods, colour, size and price, each size line is a row of its
            -- own already (its lines were summed before the pivot), and the grouping would merge nothing,
            -- with a price of two decimals at most (a float price has no scale, and is merged).
            set @merge = 1
            if not exists (select 1 from #name_dups)
                and (select count(*) from @items where ord = 0
                    and name in (N'bill_code', N'goods_code', N'color_code', N'size', N'price')) = 5
                and not exists (select 1 from dbo.DictSize group by Size_Class, [size] having count(*) > 1)
                and isnull((select max(numeric_scale) from information_schema.columns where table_schema = N'dbo'
                    and table_name = @goods_lines and column_name = N'{{.LinePrice}}'), 99) <= 2
                set @merge = 0

            -- Lines of one bill, goods, colour and price are summed before their sizes become rows, so
            -- that each size row stands for one such line; each takes its tag price, the rows of its
            -- names and their ranks here, once per line rather than once per size. A bill seldom holds
            -- one goods, colour and price twice: only then are the lines summed, as summing sorts them.
            set @sql = N'set @merge_lines = case when exists (select 1 from ' + quotename(@rows)
                + N' group by bk, ck, price having count(*) > 1) then 1 else 0 end'
            exec sp_executesql @sql, N'@merge_lines bit output', @merge_lines output
            -- Only what the size rows need goes over: each column is written and read once per size.
            -- The size columns are those of the first pass (@sums: ", c.S1 S1, ...").
            select @cur = replace(@sums, N' c.', N' q.'), @item = replace(@sums, N' c.', N' r.')
            set @sql = N'select q.goods_no, q.price, q.unit_price' + @cur + N', b.rid rb, g.rid rg, c.rid rc'
                + case when @merge = 1 then N', b.gr bgr, g.gr ggr, c.gr cgr' else N'' end + @ranks
                + N' into ' + quotename(@keyed) + N' from (select r.bk, r.gk, r.ck, '
                + case when @merge_lines = 1
                    then N'max(r.goods_no) goods_no, r.price, cast(max(' + {{template "tag_price_case"}} + N') as decimal(18, 2)) unit_price' + @line_sums
                    else N'r.goods_no, r.price, cast(' + {{template "tag_price_case"}} + N' as decimal(18, 2)) unit_price' + @item end
                + N' from ' + quotename(@rows) + N' r'
                + N' inner join ' + quotename(@bills) + N' p on p.bk = r.bk'
                + N' inner join ' + quotename(@goods) + N' g on g.gk = r.gk'
                + case when @merge_lines = 1 then N' group by r.bk, r.gk, r.ck, r.price' else N'' end + N') q'
                + N' inner join ' + quotename(@bills + N'n') + N' b on b.bk = q.bk'
                + N' inner join ' + quotename(@goods + N'n') + N' g on g.gk = q.gk'
                + N' inner join ' + quotename(@colors + N'n') + N' c on c.ck = q.ck'
            exec sp_executesql @sql
            exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @keyed, @ColTable = @cols

            -- The default order starts with the bill number and each size line is a row of its own:
            -- the run is numbered with the keys of its names and its line columns (named_run_keep),
            -- and a page names only its own rows, from the run's side tables. Any other order writes
            -- every row with its names now.
            if @merge = 0 and isnull(@orderby, '') = ''
                and (select top 1 name from @items where ord = 1 order by pos) = N'bill_code'
            begin
                select @cur = N'', @p = 0
                while exists (select 1 from @items where ord = 0 and kind in (N'L', N'F') and pos > @p)
                begin
                    select top 1 @p = pos, @name = name from @items where ord = 0 and kind in (N'L', N'F') and pos > @p
                    order by pos
                    set @cur = @cur + N', s.' + quotename(@name)
                end
                set @sql = N'select s.id, s.rb, s.rg, s.rc' + @cur + N' into ' + @table
                    + N' from (select row_number() over (order by ' + @order + N') id, q.*'
                    + N' from (select l.rb, l.rg, l.rc' + @line_plain + N' from ' + quotename(@cols) + N' l) q) s;'
                    + N' create unique index idx_id on ' + @table + N' (id)'
                exec sp_executesql @sql
                select @page_sql = N'select t.id as rptid, t.id as ordidx, t.id as id'
                        + replace(@out, N' s.[', N' t.[') + N' from (select top (@limit) r.* from ' + @table + N' r'
                        + N' where r.id > @offset order by r.id) t'
                        + N' inner join ' + {{template "bill_run_side_bills" .}} + N' b on b.rid = t.rb'
                        + N' inner join ' + {{template "bill_run_side_goods" .}} + N' g on g.rid = t.rg'
                        + N' inner join ' + {{template "bill_run_side_colors" .}} + N' c on c.rid = t.rc'
                        + N' order by t.id',
                    @side_bills = @bills + N'n', @side_goods = @goods + N'n', @side_colors = @colors + N'n', @side_key = N'rid'
                {{template "named_run_keep" .}}
            end
            else
            begin
                select @target = @table, @row_id = N's.id', @size_rows = quotename(@cols), @bills_n = quotename(@bills + N'n'),
                    @goods_n = quotename(@goods + N'n'), @colors_n = quotename(@colors + N'n')
                {{template "sale_line_numbered_rows" .}}
                set @sql = @sql + N'; create index idx_id on ' + @table + N' (id)'
                exec sp_executesql @sql
            end
            set @sql = N'drop table ' + quotename(@keyed)
            set @k = 1
            while @k <= 3
            begin
                set @name = case @k when 1 then @bills when 2 then @goods else @colors end
                set @sql = @sql + N'; drop table ' + quotename(@name) + N'; drop table ' + quotename(@name + N'n')
                set @k = @k + 1
            end
            exec sp_executesql @sql{{end -}}

{{- /* The result table from @rows by the text columns themselves: the size lines of @cols into
@lines, joined to the bill, customer, warehouse, goods and colour, summed over the chosen columns. */ -}}
{{- define "sale_line_summed_result"}}exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @rows, @ColTable = @cols
            set @lines = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @sql = N'create table ' + quotename(@lines) + N' (bill_code varchar(50) not null default '''','
                + N' bill_date varchar(50) not null default '''', warehouse_code varchar(50) not null default '''','
                + N' customer_code varchar(50) not null default '''', goods_code varchar(50) not null default '''','
                + N' color_code varchar(50) not null default '''', [size] varchar(50) not null default '''','
                + N' quantity int not null default 0, price decimal(18, 2) not null default 0,'
                + N' amount decimal(18, 2) not null default 0, unit_price decimal(18, 2) not null default 0,'
                + N' unit_amount decimal(18, 2) not null default 0)'
            exec sp_executesql @sql
            set @sql = N'insert into ' + quotename(@lines) + N' (bill_code, bill_date, warehouse_code, customer_code,'
                + N' goods_code, color_code, [size], quantity, price, amount, unit_price, unit_amount)'
                + N' select bill_code, bill_date, isnull(warehouse_code, ''''), isnull(customer_code, ''''), goods_no,'
                + N' isnull(colorid, ''''), isnull([size], ''''), isnull(quantity, 0), price, price * isnull(quantity, 0),'
                + N' unit_price, unit_price * isnull(quantity, 0) from ' + quotename(@cols)
            exec sp_executesql @sql

            -- Every output column per size line as a, summed over the chosen descriptive columns.
            set @source = N'select l.bill_code, l.bill_date, l.customer_code, l.warehouse_code,'
                {{- template "sale_line_bill_columns" .}}
                + N', l.goods_code, v.avatar_url, v.name goods_name, v.category_name category, v.brand_name brand,'
                + N' v.year_name [year], v.season_name season, v.sex_name sex, l.color_code, vc.color color_name,'
                + N' l.[size], l.price, l.unit_price, l.quantity, l.amount, l.unit_amount'
                + N' from ' + quotename(@lines) + N' l'
                {{- template "sale_line_bill_joins" .}}
                + N' inner join {{.AppSchemaName}}.v_goods v with (nolock) on v.id = l.goods_code'
                + N' left join dbo.vgoodscolor vc on vc.goods_no = l.goods_code and vc.colorid = l.color_code'
            set @figures = N'quantity,amount,unit_amount'
            {{template "summed_result_table" .}}
            set @sql = N'drop table ' + quotename(@lines)
            exec sp_executesql @sql{{end -}}


{{- /* The output list @fields: the server's @rawoutfields, or every column of the kind. */ -}}
{{- define "sale_line_fields"}}set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."manual_code",a."bill_date",a."customer_code",a."customer_abbrev",'
            + N'a."warehouse_code",a."warehouse_name",a."salesman_name",a."outbound_mode",a."goods_code",'
            + N'a."avatar_url",a."goods_name",a."color_code",a."color_name",a."size",a."price",a."quantity",'
            + N'a."amount",a."unit_price",a."unit_amount",a."state",'
            {{- if .LineOutbound}} + N'a."dist_code",a."order_code",'{{end}}
            {{- if .LineReturn}} + N'a."return_code",'{{end}}
            {{- if .LineDistribute}} + N'a."finished",a."outbound_code",a."order_code",'{{end}}
            + N'a."created_at",a."audited_at",a."remark",a."customer_name",a."province",a."city",'
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N''){{end -}}

{{- /* The list procedure: a new query's run made by the procedure LineMake names, then a page. */ -}}
{{- define "sale_line_report_list"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "sale_line_fields" .}}
    {{template "bill_run_report_list" .}}{{end -}}

{{- /* The bills exploded into bill x goods x price x colour x size lines, priced at the customer's
tag price, then summed over the chosen columns. @rawoutfields, @orderby, @columns and the id-table
names come from the server (its column map, its own work tables); search texts, days, states and
the user are parameters. */ -}}
{{- define "sale_line_report_make"}}declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @fields nvarchar(max), @select nvarchar(max), @group nvarchar(max), @source nvarchar(max),
        @figures nvarchar(200), @name nvarchar(100), @lines nvarchar(300), @rows nvarchar(300), @cols nvarchar(300),
        @sums nvarchar(max), @goods_lines nvarchar(100), @color_lines nvarchar(100), @line_key nvarchar(100),
        @n int, @k int, @p int, @item nvarchar(400), @dir nvarchar(10), @kind nchar(1), @run int, @ranked bit,
        @bills nvarchar(300), @goods nvarchar(300), @colors nvarchar(300), @keyed nvarchar(300),
        @rank_b nvarchar(max), @rank_g nvarchar(max), @rank_c nvarchar(max), @order nvarchar(max), @cur nvarchar(max),
        @cur_kind nchar(1), @cur_run int, @out nvarchar(max), @line_select nvarchar(max), @line_group nvarchar(max),
        @group_b nvarchar(max), @group_g nvarchar(max), @group_c nvarchar(max), @key nvarchar(10),
        @line_plain nvarchar(max), @line_sums nvarchar(max), @line_keys nvarchar(max), @merge bit, @ranks nvarchar(max),
        @price_customers nvarchar(max), @trim nvarchar(10), @merge_lines bit, @rights nvarchar(max),
        @target nvarchar(400), @row_id nvarchar(100), @bills_n nvarchar(400), @goods_n nvarchar(400),
        @colors_n nvarchar(400), @size_rows nvarchar(max), @page_sql nvarchar(max),
        @side_bills nvarchar(300), @side_goods nvarchar(300), @side_colors nvarchar(300), @side_key nvarchar(10)
    declare @items table (pos int identity(1, 1), ord bit not null, name nvarchar(100) not null, dir nvarchar(10) not null,
        kind nchar(1) null, run int null)
    create table #name_dups (k int not null)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "sale_line_fields" .}}
    set @goods_lines = N'{{.LineGoods}}'
    set @color_lines = N'{{.LineDetail}}'
    set @line_key = N'{{.LineGoodsKey}}'
    {{- if .LineReturn}}
    -- Only the 635 generation keeps return lines in the receipt's own line tables.
    if isnull(@erp_version, '') <> '635'
        select @goods_lines = N'PuReceiptSSGoods', @color_lines = N'PuReceiptSSDetail', @line_key = N'PuReceiptSSGoodsID'
    {{- end}}

    {{template "drop_table_when_present" "@table"}}
    {{template "bill_run_drop_sides" .}}
    set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')

    set @where = N''
    {{- template "list_filter_conditions" .}}
    {{template "right_keys" "customer"}}
    {{template "right_keys" "warehouse"}}
    {{template "right_keys" "brand"}}
    set @rights = {{template "right_join" "customer"}}
        + {{template "right_join" "warehouse"}} + {{template "right_join" "brand"}}

    {{template "size_column_sums" .}}
    set @line_sums = replace(replace(@sums, N'sum(c.', N'cast(sum(r.'), N')', N') as int)')
    set @sums = replace(replace(@sums, N'sum(c.', N'c.'), N')', N'')
    {{template "sale_line_ranked_items" .}}
    -- For the ranked result, each line carries the integer keys of its bill, goods and colour
    -- from this one pass, and its texts untrimmed and its day as it is: the key tables trim them
    -- and write the day once per bill, goods and colour, where over every line they cost seconds.
    -- Comparisons ignore trailing blanks, so the keys need no trim.
    set @line_keys = case when @ranked = 0 then N'' else
        N' dense_rank() over (order by a.{{.LineBillId}}) bk, dense_rank() over (order by b.Goods_No) gk,'
        + N' dense_rank() over (order by b.Goods_No, isnull(c.ColorID, '''')) ck,' end
    set @trim = case when @ranked = 1 then N'' else N'rtrim' end

    -- One row per goods line and colour with its size columns, then one per size. Lines of one
    -- bill, goods, price and colour are summed with the rest of the result.
    set @sql = N'select' + @line_keys + N' a.{{.LineBillId}} bill_code,'
        + case when @ranked = 1 then N' a.{{.LineDate}}' else N' cast(cast(a.{{.LineDate}} as date) as char(10))' end + N' bill_date,'
        + N' ' + @trim + N'(a.Warehouse_No) warehouse_code, ' + @trim + N'(a.Customer_ID) customer_code,'
        + N' ' + @trim + N'(b.Goods_No) goods_no, isnull(b.{{.LinePrice}}, 0) price,'
        + case when @ranked = 1 then N'' else N' cast(0 as decimal(18, 2)) unit_price,' end
        + N' ' + @trim + N'(c.ColorID) colorid'
        + @sums + N' into ' + quotename(@rows)
        + N' from dbo.{{.LineHeader}} a with (nolock)'
        + N' inner join dbo.' + quotename(@goods_lines) + N' b with (nolock) on b.{{.LineBillId}} = a.{{.LineBillId}}'
        + N' inner join dbo.' + quotename(@color_lines) + N' c with (nolock) on c.' + quotename(@line_key)
        + N' = b.' + quotename(@line_key)
        + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No'
        + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No' + @rights + N' where 1 = 1{{if .LineFixed}} {{.LineFixed}}{{end}}' + @where
    exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
        {{template "list_filter_arguments" .}}, @userid
    if @ranked = 1
    begin
        {{template "sale_line_ranked_result" .}}
    end
    else
    begin
        -- A tag price is the customer's for the goods, the same on every size of a line.
        exec {{.AppSchemaName}}.p_update_goods_unitprice_by_batch @table = @rows, @price_field = 'unit_price',
            @customerid_field = 'customer_code', @goodsid_field = 'goods_no'
        {{template "sale_line_summed_result" .}}
    end
    set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
    exec sp_executesql @sql{{end -}}
