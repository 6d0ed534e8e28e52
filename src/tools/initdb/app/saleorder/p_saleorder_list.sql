create procedure {{.AppSchemaName}}.p_saleorder_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Sales orders of wholesale, franchise and agent customers, one row per order with the sums of
    -- its lines. Values stay parameters of the dynamic statements; id tables are named quoted. The
    -- output list and the ordering are column texts the server builds from its own column map.
    set nocount on

    declare @table nvarchar(300), @work nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @lines nvarchar(max), @out nvarchar(max), @page nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a.code,a.manual_code,a.customer_code,a.customer_abbrev,a.bill_date,a.quantity,a.amount,a.created_at,'
            + N'a.audited_at,a.state,a.type,a.mode,a.finish_state,a.remark'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        -- Goods conditions act on the lines: only matching lines count, and an order takes part
        -- only through them.
        set @where = N''
        set @lines = N''
        {{template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = o.Customer_ID or rc.Customer_ID = N''全部''))'
        if @lines <> '' set @where = @where + N' and l.OrderID is not null'

        set @work = N'##' + replace(convert(varchar(36), newid()), '-', '')
        set @sql = N'select o.OrderID as code, o.Manual_ID as manual_code, convert(char(10), o.Order_Date, 120) as bill_date,
                convert(char(19), o.Input_Date, 120) as created_at, convert(char(19), o.PostedDate, 120) as audited_at,
                rtrim(o.Customer_ID) as customer_code, rtrim(c.abbrev) as customer_abbrev,
                isnull(cast(o.Posted as int), 0) as [state], isnull(o.Flag, 0) as finish_state,
                sum(l.Quantity) as quantity, isnull(sum(l.UnitPrice * l.Quantity), 0) as amount,
                cast(o.Remark as varchar(500)) as remark, o.[Type] as [type], isnull(o.[Mode], '''') as [mode]
            into ' + quotename(@work) + N'
            from dbo.Orders o with (nolock)
            inner join dbo.Customer c with (nolock) on c.Customer_ID = o.Customer_ID
            left join (select l.OrderID, l.Quantity, l.UnitPrice from dbo.OrderGoods l with (nolock)
                       left join dbo.Goods g with (nolock) on g.Goods_No = l.Goods_No where 1 = 1' + @lines + N') l
                on l.OrderID = o.OrderID
            where c.Mathod in (N''加盟'', N''代理'', N''批发'')' + @where + N'
            group by o.OrderID, o.Manual_ID, o.Order_Date, o.Input_Date, o.PostedDate, o.Customer_ID, c.abbrev,
                o.Posted, o.Flag, cast(o.Remark as varchar(500)), o.[Type], o.[Mode]'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index ix_code on ' + quotename(@work) + N' (code)'
        exec sp_executesql @sql

        if isnull(@orderby, '') = '' set @orderby = @out
        set @sql = N'select row_number() over (order by ' + @orderby + N') as id, a.code as resid, ' + @out
            + N' into ' + @table + N' from ' + quotename(@work) + N' a'
        exec sp_executesql @sql
        set @sql = N'create index ix_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N'a.id as rptid, a.id as ordidx, a.resid as id, ' + @out
    {{template "rpt_table_page" "a"}}
end
