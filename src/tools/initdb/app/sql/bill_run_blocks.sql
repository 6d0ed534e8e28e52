{{/*
Runs kept by bill: a line report whose default order starts with the bill number, so that the rows
of one bill are numbered together, keeps one row per bill in the run's table instead of every
numbered row; a page groups, numbers and names only the rows of the bills it reaches
(p_rpt_bill_run_page). The family's make procedure decides when a run may be kept and gives
the texts; what is written and how a page is made is the same for every family.
*/ -}}

{{- /* The side tables of a run kept by bill, for the text of a statement: its size rows (r<tag>_tmp),
its three name tables (rr<tag>_tmp, r<tag>_tmp2, rr<tag>_tmp2) and its page statement
(r<tag>_tmp1), names that the run's clearing and the cleaning job remove with the run. */ -}}
{{- define "bill_run_side_lines"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp'){{end -}}
{{- define "bill_run_side_bills"}}N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp'){{end -}}
{{- define "bill_run_side_goods"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp2'){{end -}}
{{- define "bill_run_side_colors"}}N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp2'){{end -}}
{{- define "bill_run_side_texts"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp1'){{end -}}

{{- /* Drops the side tables a former run of the tag left (a new query under the same tag), so that
the list never takes a full run for one kept by bill. @name and @sql are the caller's. */ -}}
{{- define "bill_run_drop_sides"}}set @k = 1
    while @k <= 5
    begin
        set @name = case @k when 1 then {{template "bill_run_side_lines" .}} when 2 then {{template "bill_run_side_bills" .}}
            when 3 then {{template "bill_run_side_goods" .}} when 4 then {{template "bill_run_side_colors" .}}
            else {{template "bill_run_side_texts" .}} end
        {{template "drop_table_when_present" "@name"}}
        set @k = @k + 1
    end{{end -}}

{{- /* The size rows of a page of a run kept by bill, for the family's page statement: the side table
of size rows, only the bills of ranks $o_first$ to $o_last$ (@rank: the rank column), by its index. */ -}}
{{- define "bill_run_page_lines"}}{{template "bill_run_side_lines" .}} + N' where ' + @rank + N' >= $o_first$ and ' + @rank + N' <= $o_last$'{{end -}}

{{- /* The per-bill rows of a run kept by bill whose every size row of @cols is one row of the result
(bill_run_keep's @bill_rows and @bill_figures): its row count counts the size rows of the bill, and
quantity, amount and unit_amount are summed as the rows hold them. */ -}}
{{- define "bill_run_size_rows"}}select @bill_rows = N'select l.' + @rank + N' o1, count(*) row_count, sum(isnull(l.quantity, 0)) quantity,'
                    + N' sum(cast(cast(l.price * isnull(l.quantity, 0) as decimal(18, 2)) as decimal(38, 2))) amount,'
                    + N' sum(cast(cast(l.unit_price * isnull(l.quantity, 0) as decimal(18, 2)) as decimal(38, 2))) unit_amount'
                    + N' from ' + quotename(@cols) + N' l group by l.' + @rank,
                @bill_figures = N'quantity, amount, unit_amount'{{end -}}

{{- /* A run kept by bill, from the size rows of @cols, whose column named in @rank ranks the bills as
the order numbers them (one rank per bill). The family gives its per-bill figures as data: the select
@bill_rows has one row per bill with its rank (o1), its number of result rows (row_count, whose sum is
the run's count) and its figures, the columns named in the list @bill_figures ("a, b, c"), so that the
run's count and totals are read from @table. @table gets, per bill, o1, the number of its first row
(first_id), row_count and the figures. The first row numbers are running sums over the bills in
blocks: the sum of the blocks before and of the bills before in the block (a running sum over a
window is not valid on SQL Server 2008 R2). The size rows, indexed by the rank, stay as a side table,
and so do the name tables @side_bills, @side_goods and @side_colors (by their unique key @side_key)
and the statement of a page @page_sql: it writes the rows of the ranks $o_first$ to $o_last$
(bill_run_page_lines) into $page_rows$, numbered from $base$ + 1, and names the side tables, not the
work tables it was made over. */ -}}
{{- define "bill_run_keep"}}set @sql = N'select * into ' + {{template "bill_run_side_lines" .}} + N' from ' + quotename(@cols) + N';'
                + N' create index idx_rank on ' + {{template "bill_run_side_lines" .}} + N' (' + @rank + N');'
                + N' select * into ' + {{template "bill_run_side_bills" .}} + N' from ' + quotename(@side_bills) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_bills" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_goods" .}} + N' from ' + quotename(@side_goods) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_goods" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_colors" .}} + N' from ' + quotename(@side_colors) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_colors" .}} + N' (' + @side_key + N');'
                + N' select cast(@page_sql as nvarchar(max)) page_sql into ' + {{template "bill_run_side_texts" .}}
            exec sp_executesql @sql, N'@page_sql nvarchar(max)', @page_sql
            set @sql = N'select row_number() over (order by r.o1) seq, r.* into #seq from (' + @bill_rows + N') r;'
                -- Blocks of about the cube root of twice the bills keep both joins near their least.
                + N' declare @block int; select @block = count(*) from #seq;'
                + N' set @block = case when @block < 8 then 2 else cast(ceiling(power(2.0 * @block, 1.0 / 3)) as int) end;'
                + N' select s.*, (s.seq - 1) / @block blk into #bills from #seq s;'
                + N' create unique index idx_seq on #bills (seq);'
                + N' select blk, sum(row_count) n into #blocks from #bills group by blk;'
                + N' select a.blk, sum(b.n) before into #blocks_before from #blocks a inner join #blocks b on b.blk < a.blk group by a.blk;'
                + N' select a.seq, sum(b.row_count) before into #bills_before from #bills a'
                + N' inner join #bills b on b.blk = a.blk and b.seq < a.seq group by a.seq;'
                + N' select s.o1, s.seq, cast(isnull(x.before, 0) + isnull(w.before, 0) + 1 as bigint) first_id, s.row_count, s.'
                + replace(@bill_figures, N', ', N', s.') + N' into ' + @table + N' from #bills s'
                + N' left join #blocks_before x on x.blk = s.blk left join #bills_before w on w.seq = s.seq;'
                + N' create unique index idx_first on ' + @table + N' (first_id)'
            exec sp_executesql @sql{{end -}}

{{- /* A run kept with its names apart: a line report whose default order numbers every size row
writes the run's table once at the new query with each row's number, the integer keys of its bill,
goods and colour (rb, rg, rc) and its line columns, but not their names; the three name tables,
@side_bills, @side_goods and @side_colors (by their unique key @side_key), stay as the run's side
tables, and so does the one statement of a page (@page_sql), which reads the rows after @offset by
their number and names them there. Naming every row at the new query costs about as much as the
rest of the run; a page names only its own rows, by three keyed reads each. */ -}}
{{- define "named_run_keep"}}set @sql = N'select * into ' + {{template "bill_run_side_bills" .}} + N' from ' + quotename(@side_bills) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_bills" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_goods" .}} + N' from ' + quotename(@side_goods) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_goods" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_colors" .}} + N' from ' + quotename(@side_colors) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_colors" .}} + N' (' + @side_key + N');'
                + N' select cast(@page_sql as nvarchar(max)) page_sql into ' + {{template "bill_run_side_texts" .}}
            exec sp_executesql @sql, N'@page_sql nvarchar(max)', @page_sql{{end -}}

{{- /* The list procedure's rest (its table @table and output list @fields set) for a report whose
runs may be kept by bill or with their names apart: a new query's run made by the procedure LineMake
names, then a page. The run is made by a procedure of its own so that the list procedure stays short:
the engine compiles a procedure on its first call on each connection, and a further page on a
connection the pool has just opened should not pay for compiling the run. A run kept by bill (known
by its side table of size rows) has its page's rows made from the bills the page reaches, numbered
as the whole run numbers them; a run kept with its names apart (its page statement without size
rows) is read by its own statement; any other run is read from its table. @page_rows is the
caller's, nvarchar(300). */ -}}
{{- define "bill_run_report_list"}}if @reset = 1
    begin
        exec {{.AppSchemaName}}.{{.LineMake}} {{template "list_arguments" .}}{{template "list_filter_pass" .}}
            @rawoutfields = @rawoutfields, @erp_version = @erp_version
        set @offset = 0
    end
    if object_id({{template "bill_run_side_texts" .}}, N'U') is not null
        and object_id({{template "bill_run_side_lines" .}}, N'U') is null
    begin
        -- The run's own statement of a page: one read, no table of the page's rows.
        set @sql = N'select @page = page_sql from ' + {{template "bill_run_side_texts" .}}
        exec sp_executesql @sql, N'@page nvarchar(max) output', @page output
        if @limit < 0
            set @limit = 999999999
        {{template "rpt_page_select"}}
    end
    else
    begin
        if object_id({{template "bill_run_side_lines" .}}, N'U') is not null
        begin
            exec {{.AppSchemaName}}.p_rpt_bill_run_page @rpttag = @rpttag, @offset = @offset, @limit = @limit,
                @page_rows = @page_rows output
            set @table = quotename(@page_rows)
        end
        set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
        {{template "rpt_table_page" "t"}}
        if @page_rows is not null
        begin
            set @sql = N'drop table ' + quotename(@page_rows)
            exec sp_executesql @sql
        end
    end{{end -}}
