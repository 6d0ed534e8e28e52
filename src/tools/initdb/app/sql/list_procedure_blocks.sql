{{/*
Blocks that the report list procedures share, offered to every installer text. A text calls a
block with the template action and the dot; drop_table_when_present takes, in place of the dot,
the name of the variable that holds the table name ("@table"). Nothing outside the blocks
reaches a batch.
*/ -}}

{{- /* The leading parameters of every list procedure the report runner calls. */ -}}
{{define "list_parameters"}}@userid varchar(100),
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @reset bit = 1,
    @columns varchar(max) = '',
    @orderby varchar(max) = '',
    @resdata varchar(100) = '',{{end -}}

{{- /* The leading parameters handed on by name to a procedure that takes them too. */ -}}
{{define "list_arguments"}}@userid = @userid, @rpttag = @rpttag, @offset = @offset, @limit = @limit, @reset = @reset,
            @columns = @columns, @orderby = @orderby, @resdata = @resdata,{{end -}}

{{- /* The bill kinds and bill states a wholesale list is asked for, one flag each. */ -}}
{{define "wholesale_kind_parameters"}}@_bt_sale_outbound bit = 0,
    @_bt_sale_distribute bit = 0,
    @_bt_sale_inbound_return bit = 0,
    @_bt_receipt bit = 0,
    @_bt_receivable_fee bit = 0,
    @_bt_other bit = 0,
    @_bs_draft bit = 0,
    @_bs_canceled bit = 0,
    @_bs_finished bit = 0,
    @_bs_unprinted bit = 0,
    @_bs_distributing bit = 0,
    @_bs_debt_printed bit = 0,
    @_bs_debt_unprinted bit = 0,
    @_bs_other bit = 0,{{end -}}

{{- /* A tag goes into table names, so only letters, digits and underscores pass. */ -}}
{{define "rpttag_check"}}if isnull(@rpttag, '') = '' or @rpttag like '%[^0-9A-Za-z_]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end{{end -}}

{{- /* The pay ways a report gives a money column each: every name used on a receipt (Payment) or
a fee row (Charges), without the blanks around it, as the column name (" 现金" and "现金 " are one
pay way). */ -}}
{{define "payway_names"}}
        select ltrim(rtrim(Payment)) name from dbo.Payment with (nolock) where ltrim(rtrim(isnull(Payment, ''))) <> ''
        union
        select ltrim(rtrim(Item)) name from dbo.Charges with (nolock) where ltrim(rtrim(isnull(Item, ''))) <> ''
    {{end -}}

{{- /* The next column of the table named by @table after the column id in @column_id: its name
in @column_name and its id in @column_id, @column_name null when there is none. The ids are read one
by one with col_name, whose cost stays the same however many tables the database holds (a read of
sys.columns grows with every table on some engines, and the report schema keeps thousands of runs).
col_name gives no name for the id of a dropped column; some engines give it the name
"........pg.dropped.<id>........" instead, which is skipped the same way. A table made by
select ... into or create table has at most 1024 column ids. Takes @column_id int and @column_name
sysname. */ -}}
{{define "next_table_column"}}set @column_name = null
            while @column_name is null and @column_id < 1024
            begin
                set @column_id = @column_id + 1
                set @column_name = col_name(object_id(@table), @column_id)
                if @column_name like N'........pg.dropped.%' set @column_name = null
            end{{end -}}

{{- /* The columns of the table named by @table, but id, whose names are like @column_like, appended to
@column_list in column order, each quoted and after @column_prefix; takes @column_id int and
@column_name sysname. */ -}}
{{define "append_column_names"}}set @column_id = 0
        while 1 = 1
        begin
            {{template "next_table_column"}}
            if @column_name is null break
            if @column_name <> N'id' and @column_name like @column_like
                set @column_list = @column_list + @column_prefix + quotename(@column_name, N'"')
        end{{end -}}

{{- /* The text given in place of the dot as the inside of a JSON string: backslashes and double
quotes escaped (the backslash as its \u escape, since the engine's replace reads a doubled
backslash in the replacement as one). Control characters are not escaped. */ -}}
{{define "json_text"}}replace(replace({{.}}, nchar(92), nchar(92) + N'u005c'), N'"', nchar(92) + N'"'){{end -}}

{{- /* Drops the table named by the variable given to the block when it exists. */ -}}
{{define "drop_table_when_present"}}if object_id({{.}}, N'U') is not null
        begin
            set @sql = N'drop table ' + {{.}}
            exec sp_executesql @sql
        end{{end -}}

{{- /* One page of the select in @page: all its columns or the caller's @columns, returned or,
with @resdata, written into that table. */ -}}
{{define "rpt_page_select"}}set @sql = N'select ' + case when isnull(@columns, '') = '' then N'p.*' else N'p.rptid, p.ordidx, ' + @columns end
        + case when isnull(@resdata, '') = '' then N'' else N' into ' + quotename(@resdata) end
        + N' from (' + @page + N') p'
        + case when isnull(@resdata, '') = '' then N' order by p.rptid' else N'' end
    exec sp_executesql @sql, N'@limit int, @offset int', @limit, @offset{{end -}}

{{- /* The filter parameters of a list procedure, one line each, from the filters its list binds
(.Filters); each ends with a comma, so the procedure's own parameters follow. */ -}}
{{define "list_filter_parameters"}}{{range .Filters}}
    @{{.Param}} {{.SqlType}} = {{.Default}},{{end}}{{end -}}

{{- /* The filter parameters handed on by name, each followed by a comma. */ -}}
{{define "list_filter_pass"}}{{range .Filters}} @{{.Param}} = @{{.Param}},{{end}}{{end -}}

{{- /* The same as the last parameters of a list procedure: commas between them, none after. */ -}}
{{define "list_filter_parameters_last"}}{{range $i, $f := .Filters}}{{if $i}},{{end}}
    @{{$f.Param}} {{$f.SqlType}} = {{$f.Default}}{{end}}{{end -}}

{{- /* The terms of the result query that the given filters add, one line each, to the variable
each names (@sql unless said otherwise); a list of ids holds its column to the id table's column
(id unless the list names another), the table's name spliced quoted. Given one of the procedure's
filter sets (.Sets.<name>) in place of the dot, the terms of that set's statement. */ -}}
{{define "list_filter_conditions"}}{{range .Filters}}{{if .IdColumn}}
        if {{.When}} set {{.Into}} = {{.Into}} + N' and {{.IdColumn}} in (select {{.IdField}} from ' + quotename(@{{.Param}}) + N')'{{else if .Condition}}
        if {{.When}} set {{.Into}} = {{.Into}} + N' and {{.Condition}}'{{end}}{{end}}{{end -}}

{{- /* The filters the result query takes as parameters: their declarations for sp_executesql
(inside its N'…' literal) and the arguments in the same order. */ -}}
{{define "list_filter_declarations"}}{{range $i, $f := .StatementFilters}}{{if $i}}, {{end}}@{{$f.Param}} {{$f.SqlType}}{{end}}{{end -}}
{{define "list_filter_arguments"}}{{range $i, $f := .StatementFilters}}{{if $i}}, {{end}}@{{$f.Param}}{{end}}{{end -}}

{{- /* One page of the run's table @table: the @limit rows after @offset by its indexed id (every row
for a negative limit), with the select list that the procedure put in @page, over the table under
the alias given to the block in place of the dot ("t"). A further page reads only these rows; the
result query is never run again. */ -}}
{{define "rpt_table_page"}}if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) ' + @page + N' from ' + @table + N' {{.}} where {{.}}.id > @offset order by {{.}}.id'
    {{template "rpt_page_select" .}}{{end -}}

{{- /* The goods terms of a report's bills over the goods alias g, added to the variable given in place
of the dot ("@where"): the id tables of goods, brands, categories, years and seasons (the user's
brand right is a join of its own, right_join). */ -}}
{{define "goods_id_terms"}}if isnull(@goodses, '') <> '' set {{.}} = {{.}} + N' and g.Goods_No in (select id from ' + quotename(@goodses) + N')'
        if isnull(@brands, '') <> '' set {{.}} = {{.}} + N' and g.Brand in (select id from ' + quotename(@brands) + N')'
        if isnull(@categories, '') <> ''
            set {{.}} = {{.}} + N' and g.Category in (select id from ' + quotename(@categories) + N')'
        if isnull(@years, '') <> '' set {{.}} = {{.}} + N' and g.[Year] in (select id from ' + quotename(@years) + N')'
        if isnull(@seasons, '') <> '' set {{.}} = {{.}} + N' and g.Season in (select id from ' + quotename(@seasons) + N')'{{end -}}

{{- /* The user's right on customers, suppliers, warehouses or brands (the kind given in place of the
dot: "customer", "supplier", "warehouse" or "brand"), in two parts. right_keys is a statement: the
table #right_<kind>s of the keys the user may see, keyed, empty when the user holds 全部.
right_join is an nvarchar text to append to a statement's from clause after the table that holds
the right's column (the bill header a's customer, supplier or warehouse, the goods g's brand):
nothing with 全部 (decided here, once, so that the statement does not test it on every line), else an inner join of that column to the keys. A joined keyed table
gives the planner the row count of the user's own keys; the former "in (select … where UserNo =
@userid)" left it to guess what share of the goods a user sees, and it guessed a few in a hundred
where nine in ten passed. The keys are trimmed and grouped, so that keys differing only in trailing
blanks or case (equal to the column's comparison) make one row. */ -}}
{{define "right_table"}}{{if eq . "customer"}}dbo.RightCust{{else if eq . "supplier"}}dbo.RightSupply{{else if eq . "warehouse"}}dbo.RightWare{{else}}dbo.RightBrand{{end}}{{end -}}
{{define "right_column"}}{{if eq . "customer"}}Customer_ID{{else if eq . "supplier"}}Supply_No{{else if eq . "warehouse"}}Warehouse_No{{else}}Brand{{end}}{{end -}}
{{define "right_keys"}}create table #right_{{.}}s (k varchar(50) collate database_default not null primary key)
    if not exists (select 1 from {{template "right_table" .}} with (nolock) where UserNo = @userid and {{template "right_column" .}} = N'全部')
        insert into #right_{{.}}s (k) select rtrim({{template "right_column" .}}) from {{template "right_table" .}} with (nolock)
        where UserNo = @userid group by rtrim({{template "right_column" .}}){{end -}}
{{define "right_join"}}case when exists (select 1 from {{template "right_table" .}} with (nolock) where UserNo = @userid and {{template "right_column" .}} = N'全部')
            then N'' else N' inner join #right_{{.}}s r_{{.}} on r_{{.}}.k = {{if eq . "brand"}}g{{else}}a{{end}}.{{template "right_column" .}}' end{{end -}}

{{- /* #price_columns: the tag price column of each customer that the select text @price_customers
names, worked out once per customer; tag_price_case is the tag price of a row as an expression over
it (p) and the goods' price columns (g), 0 where either is missing. */ -}}
{{define "tag_price_columns"}}create table #price_columns (customer_id varchar(100) not null primary key, price_column varchar(50) null)
    set @sql = N'insert into #price_columns (customer_id, price_column)'
        + N' select c.Customer_ID, {{.AppSchemaName}}.f_get_goods_unitprice_field_by_batch(c.Customer_ID)'
        + N' from dbo.Customer c with (nolock) where c.Customer_ID in (' + @price_customers + N')'
    exec sp_executesql @sql{{end -}}
{{define "tag_price_case"}}N'isnull(case p.price_column'
        + N' when ''UnitPrice'' then g.UnitPrice'
        + N' when ''DpPrice2'' then g.DpPrice2'
        + N' when ''DpPrice3'' then g.DpPrice3'
        + N' when ''DpPrice4'' then g.DpPrice4'
        + N' when ''DpPrice5'' then g.DpPrice5'
        + N' when ''DpPrice6'' then g.DpPrice6'
        + N' when ''DpPrice7'' then g.DpPrice7'
        + N' when ''DpPrice8'' then g.DpPrice8'
        + N' when ''DpPrice9'' then g.DpPrice9'
        + N' when ''DpPrice10'' then g.DpPrice10'
        + N' when ''DpPrice11'' then g.DpPrice11'
        + N' when ''DpPrice12'' then g.DpPrice12'
        + N' end, 0)'{{end -}}
{{- /* @n: the sizes of the largest size class, but no more than every bill table holds size columns
for: a class made longer outside the server leaves its extra sizes out, as the bill save does. A
bill table's size columns run S1, S2 … without a gap, so @n comes down until every bill table the
database has holds S<@n>; col_length keeps the cost of that the same however many tables the
database holds, where a read of the catalogue views grows with every table on some engines. */ -}}
{{- define "size_count"}}select @n = max(cnt) from (select count(*) cnt from dbo.DictSize group by Size_Class) s
        while @n > 0 and exists (select 1 from (values (N'DeliveryDetail'), (N'SortingDetail'),
                  (N'PuReceiptDetail'), (N'PuReceiptSSDetail'), (N'RenoticeDetail'),
                  (N'OrderDetail'), (N'PuReturnDetail'), (N'PurchaseDetail'),
                  (N'ApplyoutDetail'), (N'PdStockDetail'), (N'BalanceDetail'),
                  (N'ShopTinDetail'), (N'ShopTinSSDetail'), (N'ShopToutDetail'),
                  (N'DealeReturnDetail'), (N'CheckDetail'), (N'CheckLDetail'),
                  (N'ShopApplyoutDetail'), (N'StockDetail'), (N'CStockDetail')) t (name)
              where (object_id(N'dbo.' + t.name, N'U') is not null or object_id(N'dbo.' + t.name, N'V') is not null)
                  and col_length(N'dbo.' + t.name, N'S' + cast(@n as nvarchar(10))) is null)
            set @n = @n - 1{{end -}}
{{- /* The sizes of every size class as the size columns of a line: N is the largest class. */ -}}
{{- define "size_column_sums"}}{{template "size_count"}}
        set @sums = N''
        set @k = 1
        while @k <= isnull(@n, 0)
        begin
            set @sums = @sums + N', sum(c.S' + cast(@k as nvarchar(10)) + N') S' + cast(@k as nvarchar(10))
            set @k = @k + 1
        end{{end -}}
{{- /* The derived figures of a goods ranking's #goods: average discount and price, the margin as
"25.00%" (empty without an amount) and the days on the market. */ -}}
{{define "goods_rank_figures"}}update #goods set
            avg_discount = case when isnull(unit_amount, 0) = 0 then 0 else cast(sales_amount / unit_amount as numeric(18, 2)) end,
            avg_price = case when isnull(sales_quantity, 0) = 0 then 0 else cast(sales_amount / sales_quantity as numeric(18, 2)) end,
            gross_margin = case when isnull(sales_amount, 0) = 0 then ''
                else cast(cast(gross_profit / sales_amount * 100 as decimal(18, 2)) as varchar(40)) + '%' end
        update #goods set put_days = cast(datediff(day, put_date, getdate()) as varchar(50)) where isdate(put_date) = 1{{end -}}

{{- /* The run's table @table of a goods ranking: #goods ranked by @order_rule (else @orderby, else the
amount downward), cut at @max_count (0: ten, below 0: all), with the output list @out; #goods goes. */ -}}
{{define "goods_rank_table"}}set @order = case @order_rule when 'amount_down' then N'a.sales_amount desc' when 'amount_up' then N'a.sales_amount asc'
            when 'qty_down' then N'a.sales_quantity desc' when 'qty_up' then N'a.sales_quantity asc'
            else case when isnull(@orderby, '') <> '' then @orderby else N'a.sales_amount desc' end end
        set @cut = case when @max_count > 0 then @max_count when @max_count = 0 then 10 else 2147483647 end
        set @sql = N'select * into ' + @table + N' from (select row_number() over (order by ' + @order
            + N') id, a.goods_code resid, ' + @out + N' from #goods a) r where r.id <= @cut'
        exec sp_executesql @sql, N'@cut int', @cut
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #goods{{end -}}
