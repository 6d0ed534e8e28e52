{{/*
The gain/loss bill lists: one build for both kinds, its place filled in by the installer
(.BalanceType, .PlaceColumn, .PlaceTable, .PlaceTableKey, .PlaceName, .PlaceCode, .PlaceNameColumn,
.PlaceParam, .RightTable, .RightColumn). Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* The parameters of p_<place>_balance_list; the place filter is .PlaceParam. */ -}}
{{define "balance_list_parameters"}}{{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    {{.PlaceParam}} varchar(100) = '',
    @region_id varchar(100) = '',
    @goods_id varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The report build of p_<place>_balance_list up to its day conditions, which the procedure
adds to @sql itself; balance_list_page follows them. */ -}}
{{define "balance_list_build"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @daycol nvarchar(100), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @daycol = N'a.Balance_Date'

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
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.BalanceID like ''%'' + @keywords + ''%'' or a.{{.PlaceColumn}} like ''%'' + @keywords + ''%'''
                + N' or isnull(c.{{.PlaceNameColumn}}, '''') like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> ''
            set @sql = @sql + N' and a.BalanceID like ''%'' + @code + ''%'''
        if isnull({{.PlaceParam}}, '') <> ''
            set @sql = @sql + N' and a.{{.PlaceColumn}} = {{.PlaceParam}}'
        if isnull(@region_id, '') <> ''
            set @sql = @sql + N' and c.Region = @region_id'
        if isnull(@goods_id, '') <> ''
            set @sql = @sql + N' and b.Goods_No = @goods_id'
        if @state in (0, 1)
            set @sql = @sql + N' and isnull(cast(a.Posted as int), 0) = @state'{{end -}}

{{- /* The rest of p_<place>_balance_list after its day conditions: the rows, their marks and
order, and the page. */ -}}
{{define "balance_list_page"}}set @sql = @sql + N' group by a.BalanceID, a.Balance_Date, a.Input_Date, a.PostedDate, a.{{.PlaceColumn}}, '
            + N'c.{{.PlaceNameColumn}}, isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Input_Date desc, a.BalanceID desc'

        set @params = N'@userid varchar(100), @keywords varchar(100), @code varchar(100), {{.PlaceParam}} varchar(100), '
            + N'@region_id varchar(100), @goods_id varchar(100), @state int, '
            + N'@created_begin varchar(10), @created_end varchar(10), @bill_begin varchar(10), @bill_end varchar(10)'
        exec sp_executesql @sql, @params, @userid, @keywords, @code, {{.PlaceParam}}, @region_id, @goods_id,
            @state, @created_begin, @created_end, @bill_begin, @bill_end

        set @sql = N'create index idx_resid on ' + @table + N' (resid); '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''未审核'' '
            + N'where state_code is null and state <> 1'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, '
            + N'a.audit_time, a.created_at, a.{{.PlaceCode}}, a.{{.PlaceName}}, a.state_code, a.state_text, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.{{.PlaceCode}}, t.{{.PlaceName}}, t.bill_date, t.created_at, t.audit_time, t.quantity, '
        + N't.amount, t.state_code, t.state_text, t.print_times, t.remark from ' + @table
        + N' t where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}
