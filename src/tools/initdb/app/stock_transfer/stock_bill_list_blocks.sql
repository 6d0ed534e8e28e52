{{/*
Blocks of the transfer and stocktaking list procedures. Nothing outside the blocks reaches a
batch.
*/ -}}

{{- /* The entry-day, bill-day and posted conditions of a bill list, added to @sql; the bill's day
column stands in @daycol ("a.Delivery_Date"). A bill without a posted flag is not audited. */ -}}
{{define "bill_list_day_conditions"}}if @state in (0, 1)
            set @sql = @sql + N' and isnull(a.Posted, 0) = @state'
        {{template "bill_list_days" .}}{{end -}}

{{- /* The entry-day and bill-day conditions alone, for a list with its own posted condition. */ -}}
{{define "bill_list_days"}}if isnull(@created_begin, '') <> ''
            set @sql = @sql + N' and datediff(day, @created_begin, a.Input_Date) >= 0'
        if isnull(@created_end, '') <> ''
            set @sql = @sql + N' and datediff(day, a.Input_Date, @created_end) >= 0'
        if isnull(@bill_begin, '') <> ''
            set @sql = @sql + N' and datediff(day, @bill_begin, ' + @daycol + N') >= 0'
        if isnull(@bill_end, '') <> ''
            set @sql = @sql + N' and datediff(day, ' + @daycol + N', @bill_end) >= 0'{{end -}}

{{- /* The position rule, added to @sql: with position 1 in @position the user's own bills, with 2
also those of the users they lead. */ -}}
{{define "bill_list_position_rule"}}if @position = 1
            set @sql = @sql + N' and a.Operator = @userid'
        else if @position = 2
            set @sql = @sql + N' and (a.Operator = @userid or a.Operator in (select id from '
                + N'{{.AppSchemaName}}.ztuser where superior_id = @userid))'{{end -}}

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
