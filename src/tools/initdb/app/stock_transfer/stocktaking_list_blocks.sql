{{/*
Blocks of the stocktaking list procedures. Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* With @orderby, the report in @table is numbered again in that order: a copy named like it
with "_res" appended takes its rows with new ids (and the other columns that @cols lists, each
after a comma), then its name. */ -}}
{{define "pdstock_list_renumber"}}if isnull(@orderby, '') <> ''
        begin
            declare @sorted nvarchar(300), @sortedname nvarchar(200)
            set @sortedname = N'r' + @rpttag + N'_res'
            set @sorted = N'{{.RptSchemaName}}.' + quotename(@sortedname)
            {{template "drop_table_when_present" "@sorted"}}
            set @sql = N'select cast(row_number() over (order by ' + @orderby + N', a.id) as int) as id' + @cols
                + N' into ' + @sorted + N' from ' + @table + N' a; create index idx_id on ' + @sorted
                + N' (id); drop table ' + @table
            exec sp_executesql @sql
            set @sql = N'exec sp_rename ''{{.RptSchemaName}}.' + replace(@sortedname, N'''', N'''''') + N''', '''
                + replace(N'r' + @rpttag, N'''', N'''''') + N''', ''OBJECT'''
            exec sp_executesql @sql
        end{{end -}}
