{{/*
Blocks of the transfer and stocktaking list procedures. Nothing outside the blocks reaches a
batch.
*/ -}}

{{- /* The creation of a goods bill list's report table @table up to its own columns: the columns
every such list has, then the text goes on with "+ N'<its columns>)'". */ -}}
{{define "goods_bill_list_table"}}N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), state int not null default 0, print_times int not null default 0, '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '{{end -}}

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


{{- /* The stocktaking lists of both places: one report row per stocktaking bill (PdStock of
.PdType) of a place the user holds a right on, in kxrpt.r<tag> on a reset, numbered again in
@orderby's order when one is asked for, then one page of it. The installer fills in the place
(.PdType, .PdPlaceTable, .PdPlaceColumn, .PdPlaceCode, .PdPlaceName, .PdPlaceNameSql,
.PdPlaceGroup, .PdRightTable, .PdAbbrevDeclaration, .PdAbbrevArgument). */ -}}
{{define "pdstock_list_body"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = {{template "goods_bill_list_table" .}}
            + N'pdtimes_name varchar(50), audit_time datetime, created_at varchar(50), {{.PdPlaceCode}} varchar(100), '
            + N'{{.PdPlaceName}} varchar(100), state_code varchar(100), state_text varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, pdtimes_name, '
            + N'audit_time, created_at, {{.PdPlaceCode}}, {{.PdPlaceName}}, remark) '
            + N'select a.PdStockID, a.PdStockID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(g.UnitPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(10), a.PdStock_Date, 120), '
            + N'a.PdTimes, a.PostedDate, convert(varchar(10), a.Input_Date, 120), rtrim(a.{{.PdPlaceColumn}}), '
            + N'{{.PdPlaceNameSql}}, left(a.Remark, 500) '
            + N'from dbo.PdStock a with (nolock) '
            + N'left join dbo.{{.PdPlaceTable}} c with (nolock) on c.{{.PdPlaceColumn}} = a.{{.PdPlaceColumn}} '
            + N'left join dbo.PdStockGoods b on b.PdStockID = a.PdStockID '
            + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
            + N'where a.[Type] = {{.PdType}} and exists (select 1 from dbo.{{.PdRightTable}} pr where pr.UserNo = @userid '
            + N'and (pr.{{.PdPlaceColumn}} = a.{{.PdPlaceColumn}} or pr.{{.PdPlaceColumn}} = N''全部''))'
        {{template "list_filter_conditions" .}}
        set @sql = @sql + N' group by a.PdStockID, a.PdStock_Date, a.Input_Date, a.PostedDate, a.{{.PdPlaceColumn}}, '
            + N'{{.PdPlaceGroup}}, a.PdTimes, '
            + N'isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Input_Date desc, a.PdStockID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}{{.PdAbbrevDeclaration}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}{{.PdAbbrevArgument}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid); '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''未审核'' '
            + N'where state_code is null and state <> 1'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, a.pdtimes_name, '
            + N'a.audit_time, a.created_at, a.{{.PdPlaceCode}}, a.{{.PdPlaceName}}, a.state_code, a.state_text, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.pdtimes_name, t.{{.PdPlaceCode}}, t.{{.PdPlaceName}}, t.bill_date, t.created_at, t.audit_time, t.quantity, '
        + N't.amount, t.state_code, t.state_text, t.print_times, t.remark'
    {{template "rpt_table_page" "t"}}{{end -}}
