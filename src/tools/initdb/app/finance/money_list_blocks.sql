{{/*
Blocks of the money bill lists (receipts, payments, receivable and payable fees): one report row
per bill with its number and amount, the other columns read live on each page. Nothing outside
the blocks reaches a batch.
*/ -}}

{{- /* The run tag must be one the server made: 32 hexadecimal digits, the table's name. */ -}}
{{define "money_list_tag_check"}}if isnull(@rpttag, '') = '' or len(@rpttag) <> 32 or @rpttag like '%[^0-9a-f]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end{{end -}}

{{- /* The list procedure of the customer money bills (receipts, receivable fees) from the bill's
variables: .Table, .Key, .Day and the page's own columns .PageOwn and .PageTail; its filters are
those of its list. */ -}}
{{define "customer_money_list_body"}}set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100), '
            + N'amount decimal(18, 2))'
        exec sp_executesql @sql
        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid
        set @sql = N'insert into ' + @table + N' (resid, amount) select a.{{.Key}}, a.Amount '
            + N'from dbo.{{.Table}} a with (nolock) left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'where 1 = 1'
        {{template "list_filter_conditions" .}}
        {{template "bill_list_position_rule" .}}
        set @sql = @sql + N' order by a.Input_Date desc, a.{{.Key}} desc'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, '
        + N'rtrim(a.Customer_ID) as customer_code, {{.PageOwn}}'
        + case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end + N' as customer_name, '
        + N't.amount, convert(varchar(10), a.{{.Day}}, 120) as bill_date, a.Input_Date as created_at, '
        + N'a.PostedDate as audit_time, cast(isnull(a.Posted, 0) as int) as state, {{.PageTail}}'
        + N'a.Remarks as remark from ' + @table + N' t '
        + N'left join dbo.{{.Table}} a on a.{{.Key}} = t.resid left join dbo.Customer c on c.Customer_ID = a.Customer_ID '
        + N'where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}

{{- /* The list procedure of the supplier money bills (payments, payable fees) from the bill's
variables, as the customer one */ -}}
{{define "supplier_money_list_body"}}set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100), '
            + N'amount decimal(18, 2))'
        exec sp_executesql @sql
        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid
        set @sql = N'insert into ' + @table + N' (resid, amount) select a.{{.Key}}, a.Amount '
            + N'from dbo.{{.Table}} a with (nolock) where 1 = 1'
        {{template "list_filter_conditions" .}}
        {{template "bill_list_position_rule" .}}
        set @sql = @sql + N' order by a.Input_Date desc, a.{{.Key}} desc'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) t.id as rptid, t.id as ordidx, t.resid as id, t.resid as code, '
        + N'{{.PageOwn}}s.Supply_Na as supplier_name, t.amount, a.{{.Day}} as bill_date, '
        + N'a.Input_Date as created_at, cast(isnull(a.Posted, 0) as int) as state from ' + @table + N' t '
        + N'left join dbo.{{.Table}} a on a.{{.Key}} = t.resid left join dbo.Supply s on s.Supply_No = a.Supply_No '
        + N'where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}
