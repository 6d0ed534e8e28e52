{{/*
The purchase line reports (receipts, orders, returns): one body over the bill kind that the
procedure's variables name. LineHeader, LineGoods, LineDetail: the ERP tables; LineBillId and
LineGoodsKey: their keys; LineDate and LinePrice: the bill day and the line price columns;
LineFixed: a fixed term of the bill header a ("and a.[Type] = 1"), may be empty; LineWarehouse,
LineOrder, LineFinished: "1" when the kind has the warehouse, the order number, the finished flag.
*/ -}}

{{- define "purchase_line_report_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The output list @fields: the server's @rawoutfields, or every column of the kind. */ -}}
{{- define "purchase_line_fields"}}set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."manual_code",a."bill_date",a."supplier_code",a."supplier_abbrev",'
            {{- if .LineWarehouse}} + N'a."warehouse_code",'{{end}}
            + N'a."goods_code",a."avatar_url",a."goods_name",a."color_code",a."color_name",a."size",a."price",'
            + N'a."quantity",a."amount",a."unit_price",a."unit_amount",a."state",'
            {{- if .LineOrder}} + N'a."order_code",'{{end}}{{if .LineFinished}} + N'a."finished",'{{end}}
            + N'a."created_at",a."audited_at",a."remark",a."supplier_name",'
            {{- if .LineWarehouse}} + N'a."warehouse_name",'{{end}}
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N''){{end -}}

{{- /* The list procedure: a new query's run made by the procedure LineMake names, then a page. */ -}}
{{- define "purchase_line_report_list"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "purchase_line_fields" .}}
    {{template "bill_run_report_list" .}}{{end -}}

{{- /* The bills exploded into bill x goods x colour x size lines, then summed over the chosen
columns. @rawoutfields, @orderby, @columns and the id-table names come from the server (its column
map, its own work tables); search texts, days and the user are parameters. The output columns are
joined once per bill, goods and colour into small work tables, each ranked by the chosen columns it
holds (purchase_line_rank), and the size lines are summed over those ranks, the size and the price
before the texts join back: on this engine every pass that compares texts over every size line
costs more than the rest of the run. In the default order a run may keep its names apart
(named_run_keep): its rows are written numbered with the ranks of their bill, goods and colour, and
a page names only its own rows; with the bill, goods, colour, size and price chosen, unless a size
class names a size twice, or two rows of one bill, goods and colour meet at one price (a price
column of more than two decimals, cast to two; a colour null on one line and blank on another). */ -}}

{{- define "purchase_line_report_make"}}declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @fields nvarchar(max), @source nvarchar(max), @rows nvarchar(300), @cols nvarchar(300), @bills nvarchar(300),
        @goods nvarchar(300), @colours nvarchar(300), @keyed nvarchar(300), @sums nvarchar(max), @names nvarchar(max),
        @goods_names nvarchar(max), @unique nvarchar(100), @chosen nvarchar(max), @ranked nvarchar(max),
        @alias nvarchar(10), @one nvarchar(100), @keys nvarchar(max), @outs nvarchar(max), @joins nvarchar(max),
        @ord nvarchar(max), @rights nvarchar(max), @n int, @k int, @at int, @end int, @name nvarchar(400),
        @kept bit, @size_from nvarchar(max), @row_id nvarchar(100), @target nvarchar(400),
        @page_sql nvarchar(max), @side_bills nvarchar(300), @side_goods nvarchar(300), @side_colors nvarchar(300),
        @side_key nvarchar(10)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    {{template "purchase_line_fields" .}}
    {{template "drop_table_when_present" "@table"}}
    {{template "bill_run_drop_sides" .}}
    set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @bills = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @goods = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @colours = N'##' + replace(cast(newid() as varchar(40)), '-', '')
    set @keyed = N'##' + replace(cast(newid() as varchar(40)), '-', '')

    set @where = N''
    {{- template "list_filter_conditions" .}}
    {{template "right_keys" "supplier"}}
    {{- if .LineWarehouse}}
    {{template "right_keys" "warehouse"}}
    {{- end}}
    {{template "right_keys" "brand"}}
    set @rights = {{template "right_join" "supplier"}}
    {{- if .LineWarehouse}}
    set @rights = @rights + {{template "right_join" "warehouse"}}
    {{- end}}
    set @rights = @rights + {{template "right_join" "brand"}}

    {{template "size_column_sums" .}}

    -- One row per bill, goods, price and colour with its size columns, and the integer keys of its
    -- bill, goods and colour, which the small tables below are numbered by.
    set @sql = N'select dense_rank() over (order by a.{{.LineBillId}}) bk, dense_rank() over (order by rtrim(b.Goods_No)) gk,'
        + N' dense_rank() over (order by rtrim(b.Goods_No), isnull(rtrim(c.ColorID), '''')) ck, a.{{.LineBillId}} bill_code, cast(cast(a.{{.LineDate}} as date) as char(10)) bill_date,'
        + N' rtrim(a.Supply_No) supplier_code,{{if .LineWarehouse}} rtrim(a.Warehouse_No) warehouse_code,{{end}}'
        + N' rtrim(b.Goods_No) goods_no, isnull(b.{{.LinePrice}}, 0) price, isnull(g.UnitPrice, 0) unit_price,'
        + N' rtrim(c.ColorID) color_code' + @sums + N' into ' + quotename(@rows)
        + N' from dbo.{{.LineHeader}} a with (nolock)'
        + N' inner join dbo.{{.LineGoods}} b with (nolock) on b.{{.LineBillId}} = a.{{.LineBillId}}'
        + N' inner join dbo.{{.LineDetail}} c with (nolock) on c.{{.LineGoodsKey}} = b.{{.LineGoodsKey}}'
        + N' inner join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No'
        {{- if .LineWarehouse}}
        + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No'
        {{- end}}
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No' + @rights + N' where 1 = 1{{if .LineFixed}} {{.LineFixed}}{{end}}' + @where
        + N' group by a.{{.LineBillId}}, cast(cast(a.{{.LineDate}} as date) as char(10)), a.Supply_No,'
        + N'{{if .LineWarehouse}} a.Warehouse_No,{{end}} b.Goods_No, b.{{.LinePrice}}, g.UnitPrice, c.ColorID'
    exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
        {{template "list_filter_arguments" .}}, @userid

    -- The bills, goods and colours of those rows with their output columns, each by its key (k).
    set @sql = N'select r.bk k, 0 g, cast(r.bill_code as varchar(50)) bill_code,'
        + N' x.Manual_ID manual_code, cast(r.bill_date as varchar(50)) bill_date,'
        + N' cast(isnull(r.supplier_code, '''') as varchar(50)) supplier_code,'
        + N' rtrim(st.Supply_Abv) supplier_abbrev, rtrim(st.Supply_Na) supplier_name,'
        {{- if .LineWarehouse}}
        + N' cast(isnull(r.warehouse_code, '''') as varchar(50)) warehouse_code, rtrim(wt.Warehouse_Na) warehouse_name,'
        + N' x.Purchase_ID order_code,'
        {{- end}}{{if .LineFinished}}
        + N' cast(isnull(x.Flag, 0) as int) finished,'
        {{- end}}
        + N' cast(cast(x.Input_Date as date) as char(10)) created_at, cast(cast(x.PostedDate as date) as char(10)) audited_at,'
        + N' cast(isnull(x.Posted, 0) as int) state, convert(varchar(500), x.Remark) remark into ' + quotename(@bills)
        + N' from (select distinct bk, bill_code, bill_date, supplier_code{{if .LineWarehouse}}, warehouse_code{{end}} from '
        + quotename(@rows) + N') r inner join dbo.{{.LineHeader}} x with (nolock) on x.{{.LineBillId}} = r.bill_code'
        + N' inner join dbo.Supply st with (nolock) on st.Supply_No = isnull(r.supplier_code, '''')'
        {{- if .LineWarehouse}}
        + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = isnull(r.warehouse_code, '''')'
        {{- end}}
    exec sp_executesql @sql
    set @sql = N'select r.gk k, 0 g, cast(r.goods_no as varchar(50)) goods_code,'
        + N' v.avatar_url, v.name goods_name, v.category_name category, v.brand_name brand, v.year_name [year],'
        + N' v.season_name season, v.sex_name sex, cast(r.unit_price as decimal(18, 2)) unit_price into ' + quotename(@goods)
        + N' from (select distinct gk, goods_no, unit_price from ' + quotename(@rows) + N') r'
        + N' inner join {{.AppSchemaName}}.v_goods v on v.id = r.goods_no'
    exec sp_executesql @sql
    set @sql = N'select r.ck k, 0 g, r.goods_no,'
        + N' cast(r.color_code as varchar(50)) color_code, vc.color color_name into ' + quotename(@colours)
        + N' from (select distinct ck, goods_no, isnull(color_code, '''') color_code from ' + quotename(@rows) + N') r'
        + N' left join dbo.vgoodscolor vc on vc.goods_no = r.goods_no and vc.colorid = r.color_code'
    exec sp_executesql @sql

    select @names = N'bill_code,manual_code,bill_date,supplier_code,supplier_abbrev,supplier_name,'
        {{- if .LineWarehouse}} + N'warehouse_code,warehouse_name,order_code,'{{end}}{{if .LineFinished}} + N'finished,'{{end}}
        + N'created_at,audited_at,state,remark,',
        @goods_names = N'goods_code,avatar_url,goods_name,category,brand,year,season,sex,unit_price,',
        @unique = N'bill_code'
    -- Kept with the names apart: the default order, the bill number first, with every column that tells one size
    -- row of a bill from another chosen; the rows that would still meet are looked for below. The
    -- price must have two decimals at most (a float price has no scale, and is not kept).
    set @kept = case when isnull(@orderby, '') = '' and left(@fields + N',', 14) = N'a."bill_code",'
        and charindex(N'a."goods_code"', @fields) > 0 and charindex(N'a."color_code"', @fields) > 0
        and charindex(N'a."size"', @fields) > 0 and charindex(N'a."price"', @fields) > 0
        and not exists (select 1 from dbo.DictSize group by Size_Class, [size] having count(*) > 1)
        and isnull((select max(numeric_scale) from information_schema.columns where table_schema = N'dbo'
            and table_name = N'{{.LineGoods}}' and column_name = N'{{.LinePrice}}'), 99) <= 2 then 1 else 0 end
    {{template "purchase_line_ranks" .}}
    -- Indexed keys tell the planner that each row meets one row of them. They are made once the
    -- ranks are written, so that writing them does not also write the index.
    set @sql = N'create unique index idx_k on ' + quotename(@bills) + N' (k);'
        + N' create unique index idx_k on ' + quotename(@goods) + N' (k);'
        + N' create unique index idx_k on ' + quotename(@colours) + N' (k)'
    exec sp_executesql @sql

    -- The rows by the ranks, then one row per size.
    set @sql = N'select r.goods_no, b.g bg, gd.g gdg, cl.g clg, cast(r.price as decimal(18, 2)) price,'
        + N' cast(r.unit_price as decimal(18, 2)) unit_price' + replace(@sums, N'sum(c.', N'(r.') + N' into ' + quotename(@keyed)
        + N' from ' + quotename(@rows) + N' r inner join ' + quotename(@bills) + N' b on b.k = r.bk'
        + N' inner join ' + quotename(@goods) + N' gd on gd.k = r.gk'
        + N' inner join ' + quotename(@colours) + N' cl on cl.k = r.ck'
    exec sp_executesql @sql
    set @sql = N'create index idx_goods_code on ' + quotename(@keyed) + N' (goods_no)'
    exec sp_executesql @sql
    -- Two rows of one bill, goods, colour and price would be one row of the result.
    if @kept = 1
    begin
        set @sql = N'if exists (select 1 from ' + quotename(@keyed) + N' group by bg, gdg, clg, price having count(*) > 1)'
            + N' set @kept = 0'
        exec sp_executesql @sql, N'@kept bit output', @kept output
    end
    exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @keyed, @ColTable = @cols

    {{template "purchase_line_size_from" .}}

    if charindex(N'a."size"', @fields) > 0
        select @keys = @keys + N', s.[size]', @outs = @outs + N', cast(isnull(s.[size], '''') as varchar(50)) [size]',
            @source = @source + N', s.[size]'
    if charindex(N'a."price"', @fields) > 0
        select @keys = @keys + N', s.price', @outs = @outs + N', s.price', @source = @source + N', s.price'
    set @sql = N'select sum(s.q) quantity, sum(cast(s.price * s.q as decimal(18, 2))) amount,'
        + N' sum(cast(s.unit_price * s.q as decimal(18, 2))) unit_amount' + @outs
        + N' from (select *, isnull(quantity, 0) q from ' + @size_from + N') s'
        -- Only figures: one row of sums, or none without lines (not a row of nulls).
        + case when @keys = N'' then N' having count(*) > 0' else N' group by ' + substring(@keys, 3, len(@keys)) end
    set @source = N's.quantity, s.amount, s.unit_amount' + @source
    {{template "purchase_line_run" .}}
    set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols) + N'; drop table ' + quotename(@keyed)
    exec sp_executesql @sql{{end -}}

{{- /* Ranks (g) the rows of the small table named by the variable given in place of the dot, alias
@alias, by the columns of the comma-ended list @names that the output list @fields chooses: equal
texts under the collation get one rank, as grouping by them would. A table with a chosen column
then adds to the grouped select of the size lines (s) its rank (column <alias>g) to @keys and @outs,
the join of its first row of each rank (its table <name>r, which goes when the table goes) to
@joins and its chosen columns to @source; each of them in the order @ord becomes a rank of its own
there (r_<name>), so that the run's order compares integers; after the column @unique that tells
the rows apart the table's other columns leave the order. @chosen, @ranked, @one, @at and @end are
work variables. */ -}}
{{- define "purchase_line_rank"}}select @chosen = N'', @ranked = N''
        while charindex(N',', @names) > 0
        begin
            set @one = left(@names, charindex(N',', @names) - 1)
            set @names = substring(@names, charindex(N',', @names) + 1, len(@names))
            if charindex(N'a."' + @one + N'"', @fields) > 0
            begin
                set @chosen = @chosen + N', ' + @alias + N'.' + quotename(@one)
                if charindex(N'a."' + @one + N'"', @ord) > 0
                begin
                    -- After the table's key in the order its other columns never break a tie: the
                    -- column's term goes.
                    if @unique <> N'' and @one <> @unique
                        and charindex(@alias + N'.' + quotename(N'r_' + @unique), @ord) between 1 and charindex(N'a."' + @one + N'"', @ord)
                    begin
                        set @at = charindex(N'a."' + @one + N'"', @ord)
                        set @end = charindex(N',', @ord + N',', @at)
                        set @ord = stuff(@ord, @at - 1, @end - @at + 1, N'')
                    end
                    else
                        select @ranked = @ranked + N', dense_rank() over (order by t.' + quotename(@one) + N') ' + quotename(N'r_' + @one),
                            @ord = replace(@ord, N'a."' + @one + N'"', @alias + N'.' + quotename(N'r_' + @one))
                end
            end
        end
        if @chosen <> N''
        begin
            set @sql = N'update t set g = r.g from ' + quotename({{.}}) + N' t inner join (select ' + @alias
                + N'.k, dense_rank() over (order by ' + substring(@chosen, 3, len(@chosen)) + N') g from ' + quotename({{.}})
                + N' ' + @alias + N') r on r.k = t.k; select t.*' + @ranked + N' into ' + quotename({{.}} + N'r') + N' from '
                + quotename({{.}}) + N' t where t.k in (select min(k) from ' + quotename({{.}}) + N' group by g)'
            exec sp_executesql @sql
            select @keys = @keys + N', s.' + @alias + N'g', @outs = @outs + N', s.' + @alias + N'g',
                @joins = @joins + N' inner join ' + quotename({{.}} + N'r') + N' ' + @alias + N' on ' + @alias + N'.g = s.'
                    + @alias + N'g',
                @source = @source + @chosen
        end{{end -}}

{{- /* The ranks of the bills, goods and colours (purchase_line_rank), the bill columns named in
@names (@unique: the one that tells the bills apart, or empty), the goods columns in @goods_names;
@keys, @outs, @joins and @source start empty, @ord as the run's order. */ -}}
{{- define "purchase_line_ranks"}}if isnull(@orderby, '') = '' set @orderby = @fields
        select @keys = N'', @outs = N'', @joins = N'', @source = N'', @ord = @orderby, @alias = N'b'
        {{template "purchase_line_rank" "@bills"}}
        select @names = @goods_names, @alias = N'gd', @unique = N'goods_code'
        {{template "purchase_line_rank" "@goods"}}
        select @names = N'color_code,color_name,', @alias = N'cl', @unique = N''
        {{template "purchase_line_rank" "@colours"}}{{end -}}

{{- /* The statement @sql that writes into @target the grouped select in @sql (the figures, then
@outs), numbered in the order @ord over it and the tables of @joins (every column left in @ord is one
of its own), each row's number as @row_id gives it from its place (a.id), with the output list
@fields over @source in the same statement, so that the size lines are joined to the small tables
once. */ -}}
{{- define "purchase_line_numbered"}}set @sql = N'select ' + @row_id + N', ' + @fields + N' into ' + @target + N' from (select row_number() over (order by '
            + replace(@ord, N'a."', N's."') + N') id, ' + @source + N' from (' + @sql + N') s' + @joins + N') a'{{end -}}

{{- /* The source @size_from of the grouped select of the size lines (s): the size rows of @cols. */ -}}
{{- define "purchase_line_size_from"}}set @size_from = quotename(@cols){{end -}}

{{- /* The run of the grouped select in @sql over @size_from (purchase_line_size_from): for a run kept
with its names apart (@kept) the grouped rows numbered with the ranks that name them (bg, gdg, clg)
and their figures, the rank tables beside them and the statement of a page (named_run_keep), which
joins a page's rows to them; else the run's table numbered with its names
(purchase_line_numbered_run); the small tables of @bills, @goods and @colours go. */ -}}
{{- define "purchase_line_run"}}if @kept = 1
    begin
        set @sql = N'select row_number() over (order by ' + replace(@ord, N'a."', N's."') + N') id, s.* into ' + @table
            + N' from (' + @sql + N') s' + @joins + N'; create unique index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        set @joins = replace(replace(replace(@joins, quotename(@bills + N'r'), {{template "bill_run_side_bills" .}}),
            quotename(@goods + N'r'), {{template "bill_run_side_goods" .}}),
            quotename(@colours + N'r'), {{template "bill_run_side_colors" .}})
        -- The page's output list once: each column of @fields as @source names it in its table.
        select @chosen = @fields, @at = 1
        while @at <= len(@source)
        begin
            set @end = charindex(N',', @source + N',', @at)
            set @name = ltrim(substring(@source, @at, @end - @at))
            set @chosen = replace(@chosen, N'a."' + replace(replace(substring(@name, charindex(N'.', @name) + 1, 400),
                N'[', N''), N']', N'') + N'"', @name)
            set @at = @end + 1
        end
        -- The page's rows first, then their names by key: the joins read only those rows.
        select @page_sql = N'select s.id as rptid, s.id as ordidx, s.id as id, ' + @chosen
                + N' from (select top (@limit) r.* from ' + @table + N' r where r.id > @offset order by r.id) s'
                + @joins + N' order by s.id',
            @side_bills = @bills + N'r', @side_goods = @goods + N'r', @side_colors = @colours + N'r', @side_key = N'g'
        {{template "named_run_keep" .}}
        set @sql = N''
        {{template "purchase_line_drop_ranks" .}}
    end
    else
    begin
        {{template "purchase_line_numbered_run" .}}
    end{{end -}}

{{- /* The run's table @table numbered (purchase_line_numbered) and indexed by its row number; the
small tables of @bills, @goods and @colours go. */ -}}
{{- define "purchase_line_numbered_run"}}select @row_id = N'a.id', @target = @table
    {{template "purchase_line_numbered" .}}
    set @sql = @sql + N'; create index idx_id on ' + @table + N' (id);'
    {{template "purchase_line_drop_ranks" .}}{{end -}}

{{- /* The statements in @sql, then the small tables of @bills, @goods and @colours and their ranks
dropped. */ -}}
{{- define "purchase_line_drop_ranks"}}-- One table at a time: a select appending to a variable row by row keeps only its last row on
    -- the test engine, which left the others on the pooled connection until it closed.
    set @sql = @sql + N' drop table ' + quotename(@bills) + N'; drop table ' + quotename(@goods)
        + N'; drop table ' + quotename(@colours) + N';'
    if object_id(N'tempdb..' + @bills + N'r') is not null set @sql = @sql + N' drop table ' + quotename(@bills + N'r') + N';'
    if object_id(N'tempdb..' + @goods + N'r') is not null set @sql = @sql + N' drop table ' + quotename(@goods + N'r') + N';'
    if object_id(N'tempdb..' + @colours + N'r') is not null set @sql = @sql + N' drop table ' + quotename(@colours + N'r') + N';'
    exec sp_executesql @sql{{end -}}
