create procedure {{.AppSchemaName}}.p_customer_return_notice_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- One row per return notice into kxrpt.r<tag> on a reset, then one page of it. Every filter
    -- value reaches the statement as a parameter; only the quoted table name is spliced in.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int

    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (
            id int identity(1,1) not null primary key,
            resid varchar(100) null,
            state int not null default 0,
            quantity int not null default 0,
            amount decimal(18,2) not null default 0,
            bill_date varchar(50) null,
            created_at varchar(50) null,
            warehouse_code varchar(100) null,
            warehouse_name varchar(100) null,
            customer_code varchar(100) null,
            customer_name varchar(100) null,
            salesman_name varchar(100) null,
            state_code varchar(100) null,
            state_text varchar(100) null,
            outbound_mode varchar(100) null,
            remark varchar(500) null)'
        exec sp_executesql @sql

        -- The caller's position: 1 sees only the notices the caller entered, 2 also those of the
        -- users whose superior the caller is.
        select @position = [position] from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid, state, quantity, amount, bill_date, created_at,
                warehouse_code, warehouse_name, customer_code, customer_name, salesman_name, outbound_mode, remark)
            select a.RenoticeID, isnull(a.Posted, 0), isnull(sum(g.Quantity), 0),
                isnull(sum(g.BalancePrice * g.Quantity), 0),
                convert(varchar(10), a.Esti_Date, 120), convert(varchar(10), a.Input_Date, 120),
                rtrim(a.Warehouse_No), max(w.Warehouse_Na), rtrim(a.Customer_ID), '
            + case when @customer_abbrev_as_name = 1 then N'max(c.Abbrev)' else N'max(c.Customer_Na)' end + N',
                rtrim(a.Saleman), isnull(a.PriceType, ''''), left(a.Remark, 500)
            from dbo.Renotice a with (nolock)
            left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            left join dbo.RenoticeGoods g with (nolock) on g.RenoticeID = a.RenoticeID
            where 1 = 1'
        -- The filters the request gave, each as a term of the query.
        {{- template "list_filter_conditions" .}}
        if @position = 1
            set @sql = @sql + N' and a.Operator = @userid'
        else if @position = 2
            set @sql = @sql + N' and (a.Operator = @userid or a.Operator in
                (select u.id from {{.AppSchemaName}}.ztuser u where u.superior_id = @userid))'
        -- The newest notice is row 1.
        set @sql = @sql + N' group by a.RenoticeID, a.Posted, a.Esti_Date, a.Input_Date, a.Warehouse_No,
                a.Customer_ID, a.Saleman, a.PriceType, a.Remark
            order by a.Input_Date desc, a.RenoticeID desc'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index ix_resid on ' + @table + N' (resid);
            update ' + @table + N' set state_code = case when state = 1 then '''' else ''draft'' end,
                state_text = case when state = 1 then N'''' else N''草稿'' end'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, t.state,
            t.warehouse_code, t.warehouse_name, t.customer_code, t.customer_name, t.salesman_name, t.bill_date,
            t.created_at, t.quantity, t.amount, t.state_code, t.state_text, t.outbound_mode, t.remark'
    {{template "rpt_table_page" "t"}}
end
