{{/*
Blocks of the bill lists whose report spreads the amount over one money column per value of a
column (a pay way, a fee item). Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* The variables of such a list and the checks of the tag and the page target; @table is
the run's report table. */ -}}
{{define "money_column_declarations"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @list nvarchar(max), @item nvarchar(200),
        @pos int, @col_name nvarchar(200), @dir nvarchar(10), @view_names nvarchar(400), @computed_names nvarchar(10),
        @order_names nvarchar(max), @money_names nvarchar(10), @order nvarchar(max), @fields nvarchar(max),
        @computed bit, @temp nvarchar(100), @wanted bit, @mcols nvarchar(max), @mvalue nvarchar(200),
        @position int, @params nvarchar(max), @money_column nvarchar(100), @column_id int, @column_name sysname

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag){{end -}}

{{- /* Up to the selection of a new report: the output fields of @list (in @view_names) checked
into @fields, @order_names and @order, @wanted whether the column named in @money_column is output;
on a reset the old report dropped, @position read and @temp named. The block opens the reset's
"begin", which money_column_report closes. */ -}}
{{define "money_column_start"}}set @computed_names = N','
    {{template "checked_rawoutfields" .}}
    set @wanted = case when charindex(N',' + @money_column + N',', @order_names) > 0 then 1 else 0 end
    set @money_names = N','
    {{template "checked_orderby" .}}
    set @mcols = N''

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @temp = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N''){{end -}}

{{- /* From the selection of a new report to its page: the procedure has put the selection of
the bills into @temp in @sql (with the parameters of the list's filters). With the column of
@money_column output, each of its values of the listed bills gets an amount column
"_m_<value>_m_" (@mcols), which a further page finds again in the report. */ -}}
{{define "money_column_report"}}set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_code on ' + @temp + N' (code)'
        exec sp_executesql @sql

        if @wanted = 1
        begin
            create table #mvalues (mvalue nvarchar(200))
            set @sql = N'insert into #mvalues (mvalue) select distinct ' + @money_column + N' from ' + @temp + N' where ' + @money_column + N' <> '''''
            exec sp_executesql @sql
            declare mvalues cursor local fast_forward for select mvalue from #mvalues order by mvalue
            open mvalues
            fetch next from mvalues into @mvalue
            while @@fetch_status = 0
            begin
                set @col_name = N'_m_' + @mvalue + N'_m_'
                set @sql = N'alter table ' + @temp + N' add ' + quotename(@col_name, N'"') + N' decimal(18, 2) not null default 0'
                exec sp_executesql @sql
                set @sql = N'update ' + @temp + N' set ' + quotename(@col_name, N'"') + N' = amount where ' + @money_column + N' = @mvalue'
                exec sp_executesql @sql, N'@mvalue nvarchar(200)', @mvalue
                set @mcols = @mcols + N', a.' + quotename(@col_name)
                fetch next from mvalues into @mvalue
            end
            close mvalues
            deallocate mvalues
            drop table #mvalues
        end

        if @order = N'' set @order = @fields
        set @sql = N'select row_number() over (order by ' + @order + N', a.code) as id, a.code as resid, ' + @fields + @mcols
            + N' into ' + @table + N' from ' + @temp + N' a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id); drop table ' + @temp
        exec sp_executesql @sql
    end
    else if @wanted = 1
    begin
        -- The money columns the report was built with.
        set @column_id = 0
        while 1 = 1
        begin
            {{template "next_table_column"}}
            if @column_name is null break
            if @column_name like N'[_]m[_]%[_]m[_]' set @mcols = @mcols + N', a.' + quotename(@column_name)
        end
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields + @mcols, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}{{end -}}
