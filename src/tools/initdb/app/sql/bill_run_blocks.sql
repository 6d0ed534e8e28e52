{{/*
Runs kept with their names apart: a line report whose default order gives every size row a row of
its own writes the run's table numbered, with the keys of each row's bill, goods and colour in
place of their names; the name tables and the statement of a page stay beside it as the run's side
tables, and a page names only its own rows. The family's make procedure decides when a run may be
kept so and gives the texts; what is kept and how a page is read is the same for every family.
*/ -}}

{{- /* The side tables of a run, for the text of a statement: its three name tables (rr<tag>_tmp,
r<tag>_tmp2, rr<tag>_tmp2) and its page statement (r<tag>_tmp1), names that the run's clearing and
the cleaning job remove with the run; r<tag>_tmp is the size rows an earlier server kept. */ -}}
{{- define "bill_run_side_lines"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp'){{end -}}
{{- define "bill_run_side_bills"}}N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp'){{end -}}
{{- define "bill_run_side_goods"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp2'){{end -}}
{{- define "bill_run_side_colors"}}N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp2'){{end -}}
{{- define "bill_run_side_texts"}}N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp1'){{end -}}

{{- /* Drops the side tables a former run of the tag left (a new query under the same tag), so that
the list never reads a run's table alone for one kept with its names apart. @name and @sql are the
caller's. */ -}}
{{- define "bill_run_drop_sides"}}set @k = 1
    while @k <= 5
    begin
        set @name = case @k when 1 then {{template "bill_run_side_lines" .}} when 2 then {{template "bill_run_side_bills" .}}
            when 3 then {{template "bill_run_side_goods" .}} when 4 then {{template "bill_run_side_colors" .}}
            else {{template "bill_run_side_texts" .}} end
        {{template "drop_table_when_present" "@name"}}
        set @k = @k + 1
    end{{end -}}

{{- /* A run kept with its names apart: a line report whose default order numbers every size row
writes the run's table once at the new query with each row's number, the integer keys of its bill,
goods and colour (rb, rg, rc) and its line columns, but not their names; the three name tables,
@side_bills, @side_goods and @side_colors (by their unique key @side_key), stay as the run's side
tables, and so does the one statement of a page (@page_sql), which takes the @limit rows after
@offset by their number first and then names them by key, so that the joins read only the page's
rows whatever plan the engine makes; it returns its rows ordered by their number (rptid). Naming
every row at the new query costs about as much as the rest of the run; a page names only its own
rows, by three keyed reads each. */ -}}
{{- define "named_run_keep"}}set @sql = N'select * into ' + {{template "bill_run_side_bills" .}} + N' from ' + quotename(@side_bills) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_bills" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_goods" .}} + N' from ' + quotename(@side_goods) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_goods" .}} + N' (' + @side_key + N');'
                + N' select * into ' + {{template "bill_run_side_colors" .}} + N' from ' + quotename(@side_colors) + N';'
                + N' create unique index idx_key on ' + {{template "bill_run_side_colors" .}} + N' (' + @side_key + N');'
                + N' select cast(@page_sql as nvarchar(max)) page_sql into ' + {{template "bill_run_side_texts" .}}
            exec sp_executesql @sql, N'@page_sql nvarchar(max)', @page_sql{{end -}}

{{- /* The list procedure's rest (its table @table and output list @fields set) for a report whose
runs may keep their names apart: a new query's run made by the procedure LineMake names, then a
page. The run is made by a procedure of its own so that the list procedure stays short: the engine
compiles a procedure on its first call on each connection, and a further page on a connection the
pool has just opened should not pay for compiling the run. A run kept with its names apart is read
by its own statement of a page, any other from its table. */ -}}
{{- define "bill_run_report_list"}}if @reset = 1
    begin
        exec {{.AppSchemaName}}.{{.LineMake}} {{template "list_arguments" .}}{{template "list_filter_pass" .}}
            @rawoutfields = @rawoutfields, @erp_version = @erp_version
        set @offset = 0
    end
    if @limit < 0
        set @limit = 999999999
    if object_id({{template "bill_run_side_texts" .}}, N'U') is not null
    begin
        set @sql = N'select @page = page_sql from ' + {{template "bill_run_side_texts" .}}
        exec sp_executesql @sql, N'@page nvarchar(max) output', @page output
        -- The page statement already returns every column in the run's order: it runs as it is
        -- unless the caller chose columns or a table for the rows (the engine parses a page's
        -- statement anew on every call, each select over it again).
        if isnull(@columns, '') = '' and isnull(@resdata, '') = ''
            exec sp_executesql @page, N'@limit int, @offset int', @limit, @offset
        else
        begin
            {{template "rpt_page_select"}}
        end
    end
    else
    begin
        set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
        {{template "rpt_table_page" "t"}}
    end{{end -}}
