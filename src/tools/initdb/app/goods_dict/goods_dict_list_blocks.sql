{{/*
The body of the list procedure of a first-generation goods dictionary: an ERP table whose one text
column is key and name at once. The procedure declares the list parameters with @keywords and
@name, and sets @dict_table, @dict_key (names, quoted here) and @dict_desc (1: the newest key
first) before the block; with the variable DictTrimName the names are kept without trailing blanks.
*/ -}}

{{- define "goods_dict_first_list"}}{{template "goods_dict_first_start" .}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- The identity numbers the keys in the order of the insert's select.
        set @sql = N'insert into ' + @table + N' (resid) select {{if .DictTrimName}}rtrim({{end}}d.' + quotename(@dict_key) + N'{{if .DictTrimName}}){{end}} from dbo.'
            + quotename(@dict_table) + N' d with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and d.' + quotename(@dict_key) + N' like ''%'' + @keywords + ''%'''
        if isnull(@name, '') <> ''
            set @sql = @sql + N' and d.' + quotename(@dict_key) + N' like ''%'' + @name + ''%'''
        set @sql = @sql + N' order by d.' + quotename(@dict_key) + case when @dict_desc = 1 then N' desc' else N'' end
        exec sp_executesql @sql, N'@keywords varchar(100), @name varchar(100)', @keywords, @name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    set @page_names = N',rptid,id,ordidx,code,name,state,'
    set @page = N't.resid as code, t.resid as name, cast(1 as int) as state'
    {{template "goods_dict_first_page" .}}{{end -}}

{{- /* The page of a first-generation report: the @limit keys after @offset, each with rptid, id and
ordidx and the select list the procedure put in @page, over the report t and the joins in
@page_join; @columns may name only what @page_names holds. */ -}}
{{define "goods_dict_first_page"}}if @limit < 0
        set @limit = 999999999

    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, ' + @page + N' from ' + @table
        + N' t' + isnull(@page_join, N'') + N' where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}

{{- /* @columns of a first-generation page: only the names in @page_names (",rptid,id,...,"),
each taken as a quoted name of the page p; any other name fails the call. The procedure declares
@list, @item, @pos and @page_names. */ -}}
{{define "goods_dict_page_columns"}}if isnull(@columns, '') <> ''
    begin
        set @list = N''
        set @columns = @columns + N','
        while len(@columns) > 0
        begin
            set @pos = charindex(N',', @columns)
            set @item = ltrim(rtrim(replace(left(@columns, @pos - 1), N'"', N'')))
            set @columns = substring(@columns, @pos + 1, len(@columns))
            if @item <> N'' and charindex(N',' + @item + N',', @page_names) > 0
                set @list = @list + case when @list = N'' then N'' else N', ' end + N'p.' + quotename(@item)
            else if @item <> N''
            begin
                raiserror(N'无效的输出字段: %s', 16, 1, @item)
                return
            end
        end
        set @columns = @list
    end{{end -}}

{{- /* The body of the list procedure of a second-generation goods dictionary, numbered by
@orderby and built from @rawoutfields (both written by the server from the list's column map;
empty: the entry column a.name). The procedure declares the list parameters with @keywords,
@name, @for_select, @rawoutfields and @erp_version, and sets @dict_table, @dict_key (names, quoted
here) and @dict_distinct (1: a value that several rows hold is one entry) before the block. */ -}}
{{define "goods_dict_second_list"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @entries nvarchar(max)

    {{template "rpttag_check" .}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') = '' then N'a.name' else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if isnull(@orderby, '') = ''
            set @orderby = @fields

        -- The entry set a: the key as id and as name.
        set @entries = N'select ' + case when @dict_distinct = 1 then N'distinct ' else N'' end
            + N'd.' + quotename(@dict_key) + N' id, d.' + quotename(@dict_key) + N' name from dbo.'
            + quotename(@dict_table) + N' d with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @entries = @entries + N' and d.' + quotename(@dict_key) + N' like ''%'' + @keywords + ''%'''
        if isnull(@name, '') <> ''
            set @entries = @entries + N' and d.' + quotename(@dict_key) + N' like ''%'' + @name + ''%'''
        set @sql = N'select row_number() over (order by ' + @orderby + N', a.id) as id, a.id as resid, ' + @fields
            + N' into ' + @table + N' from (' + @entries + N') a'
        exec sp_executesql @sql, N'@keywords varchar(100), @name varchar(100)', @keywords, @name

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.id as ordidx, t.resid as id, '
        + replace(@fields, N'a.', N't.') + N' from ' + @table + N' t where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}

{{- /* The start of a first-generation list procedure: its variables and the report table's
name. */ -}}
{{define "goods_dict_first_start"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @list nvarchar(max),
        @item nvarchar(200), @pos int, @page_names nvarchar(200), @page_join nvarchar(max)

    {{template "rpttag_check" .}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag){{end -}}

{{- /* A new first-generation report: the table again, empty, numbering the keys from 1. */ -}}
{{define "goods_dict_first_new_report"}}{{template "drop_table_when_present" "@table"}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100))'
        exec sp_executesql @sql
        set @offset = 0{{end -}}

{{- /* The parameters of a second-generation list procedure. */ -}}
{{define "goods_dict_second_parameters"}}{{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = '',
    @for_select bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* A new first-generation report whose keys are `a.id` of the source in @source (a table or
view with the alias a), filtered by the list's declared filters and the procedure's own terms in
@terms, in the order @order. The procedure declares @source, @terms and @order (nvarchar) and
the block's variables (goods_dict_first_start); @terms may name @userid, the caller. */ -}}
{{define "first_list_new_report"}}if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        set @sql = N'insert into ' + @table + N' (resid) select a.id from ' + @source + N' where 1 = 1'
        {{- template "list_filter_conditions" .}}
        set @sql = @sql + isnull(@terms, N'') + N' order by ' + @order
        exec sp_executesql @sql, N'@userid varchar(100){{range .StatementFilters}}, @{{.Param}} {{.SqlType}}{{end}}', @userid{{range .StatementFilters}}, @{{.Param}}{{end}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end{{end -}}
