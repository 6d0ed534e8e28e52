{{/*
The shop purchase receipt and return lists: one body for both kinds, its bill filled in by the
installer (.BillTable, .BillId, .BillType, .ShopColumn, .DateColumn, .GoodsTable, .MoneyColumn,
.MoneyFunction). Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* The parameters of both procedures: the filters of the kind's list, then their own. */ -}}
{{define "shop_purchase_list_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0{{end -}}

{{- /* The body: on a reset the bill numbers of the kind in kxrpt.r<tag>, newest entry first and
limited by the caller's position; then one page with the bill's columns, its goods sums and the
money settled on it. @orderby is accepted and not used. */ -}}
{{define "shop_purchase_list_body"}}declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int, @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100))'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid) select a.{{.BillId}} from dbo.{{.BillTable}} a with (nolock) '
            + N'where a.[Type] = {{.BillType}}'
        {{template "list_filter_conditions" .}}
        {{template "bill_list_position_rule" .}}
        set @sql = @sql + N' order by a.Input_Date desc, a.{{.BillId}} desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, '
        + case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end + N' as shop_name, '
        + N's.Supply_Na as supplier_name, a.{{.DateColumn}} as bill_date, a.Input_Date as created_at, '
        + N'isnull(cast(a.Posted as int), 0) as state, isnull(sum(b.Quantity), 0) as quantity, '
        + N'isnull(sum(b.Quantity * b.UnitPrice), 0) as amount, '
        + N'{{.AppSchemaName}}.{{.MoneyFunction}}(t.resid) as {{.MoneyColumn}} '
        + N'from ' + @table + N' t '
        + N'left join dbo.{{.BillTable}} a with (nolock) on a.{{.BillId}} = t.resid '
        + N'left join dbo.{{.GoodsTable}} b with (nolock) on b.{{.BillId}} = t.resid '
        + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.{{.ShopColumn}} '
        + N'left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No '
        + N'where t.id > @offset '
        + N'group by t.id, t.resid, c.Abbrev, c.Customer_Na, s.Supply_Na, a.{{.DateColumn}}, a.Input_Date, a.Posted '
        + N'order by t.id'
    {{template "rpt_page_select" .}}{{end -}}
