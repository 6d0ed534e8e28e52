{{/*
The gain/loss bill lists: one build for both kinds, its place filled in by the installer
(.BalanceType, .PlaceColumn, .PlaceTable, .PlaceTableKey, .PlaceName, .PlaceCode, .PlaceNameColumn,
.RightTable, .RightColumn) and its filters those of its list. Nothing outside the blocks reaches a
batch.
*/ -}}

{{- /* The parameters of p_<place>_balance_list: the filters of its list, then its own. */ -}}
{{define "balance_list_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''{{end -}}

{{- /* The report build of p_<place>_balance_list up to the rows' selection with the list's filter
terms; balance_list_page follows it. */ -}}
{{define "balance_list_build"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = {{template "goods_bill_list_table" .}}
            + N'audit_time datetime, created_at varchar(50), {{.PlaceCode}} varchar(100), '
            + N'{{.PlaceName}} varchar(100), state_code varchar(100), state_text varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, '
            + N'audit_time, created_at, {{.PlaceCode}}, {{.PlaceName}}, remark) '
            + N'select a.BalanceID, a.BalanceID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(g.UnitPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(10), a.Balance_Date, 120), '
            + N'a.PostedDate, convert(varchar(10), a.Input_Date, 120), rtrim(a.{{.PlaceColumn}}), '
            + N'c.{{.PlaceNameColumn}}, left(a.Remark, 500) '
            + N'from dbo.Balance a with (nolock) '
            + N'left join dbo.{{.PlaceTable}} c with (nolock) on c.{{.PlaceTableKey}} = a.{{.PlaceColumn}} '
            + N'left join dbo.BalanceGoods b on b.BalanceID = a.BalanceID '
            + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
            + N'where a.[Type] = {{.BalanceType}} and exists (select 1 from dbo.{{.RightTable}} rc where rc.UserNo = @userid '
            + N'and (rc.{{.RightColumn}} = a.{{.PlaceColumn}} or rc.{{.RightColumn}} = N''全部''))'
        {{template "list_filter_conditions" .}}{{end -}}

{{- /* The rest of p_<place>_balance_list after its filter terms: the rows, their marks and order,
and the page. */ -}}
{{define "balance_list_page"}}set @sql = @sql + N' group by a.BalanceID, a.Balance_Date, a.Input_Date, a.PostedDate, a.{{.PlaceColumn}}, '
            + N'c.{{.PlaceNameColumn}}, isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Input_Date desc, a.BalanceID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid); '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''未审核'' '
            + N'where state_code is null and state <> 1'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, '
            + N'a.audit_time, a.created_at, a.{{.PlaceCode}}, a.{{.PlaceName}}, a.state_code, a.state_text, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.{{.PlaceCode}}, t.{{.PlaceName}}, t.bill_date, t.created_at, t.audit_time, t.quantity, '
        + N't.amount, t.state_code, t.state_text, t.print_times, t.remark'
    {{template "rpt_table_page" "t"}}{{end -}}
