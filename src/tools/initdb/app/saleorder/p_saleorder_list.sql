create procedure {{.AppSchemaName}}.p_saleorder_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @manual_code varchar(100) = '',
    @state int = -1,
    @finish_state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = '',
    @audited_begin varchar(10) = '',
    @audited_end varchar(10) = '',
    @customers varchar(100) = '',
    @regions varchar(100) = '',
    @provinces varchar(100) = '',
    @cities varchar(100) = '',
    @order_types varchar(100) = '',
    @modes varchar(100) = '',
    @salesmans varchar(100) = '',
    @goodses varchar(100) = '',
    @brands varchar(100) = '',
    @categories varchar(100) = '',
    @years varchar(100) = '',
    @seasons varchar(100) = '',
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

        set @where = N''
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (o.OrderID like ''%'' + @keywords + ''%'' or o.Manual_ID like ''%'' + @keywords + ''%''
                or o.Customer_ID like ''%'' + @keywords + ''%'' or c.abbrev like ''%'' + @keywords + ''%''
                or c.Customer_Na like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> '' set @where = @where + N' and o.OrderID like ''%'' + @code + ''%'''
        if isnull(@manual_code, '') <> '' set @where = @where + N' and o.Manual_ID like ''%'' + @manual_code + ''%'''
        if @state in (0, 1) set @where = @where + N' and isnull(o.Posted, 0) = @state'
        if @finish_state in (0, 1) set @where = @where + N' and isnull(o.Flag, 0) = @finish_state'
        if isnull(@created_begin, '') <> ''
            set @where = @where + N' and convert(char(10), o.Input_Date, 120) >= @created_begin'
        if isnull(@created_end, '') <> '' set @where = @where + N' and convert(char(10), o.Input_Date, 120) <= @created_end'
        if isnull(@bill_begin, '') <> '' set @where = @where + N' and convert(char(10), o.Order_Date, 120) >= @bill_begin'
        if isnull(@bill_end, '') <> '' set @where = @where + N' and convert(char(10), o.Order_Date, 120) <= @bill_end'
        if isnull(@audited_begin, '') <> ''
            set @where = @where + N' and convert(char(10), o.PostedDate, 120) >= @audited_begin'
        if isnull(@audited_end, '') <> ''
            set @where = @where + N' and convert(char(10), o.PostedDate, 120) <= @audited_end'
        if isnull(@customers, '') <> ''
            set @where = @where + N' and o.Customer_ID in (select id from ' + quotename(@customers) + N')'
        if isnull(@regions, '') <> ''
            set @where = @where + N' and isnull(c.Region, '''') in (select id from ' + quotename(@regions) + N')'
        if isnull(@provinces, '') <> ''
            set @where = @where + N' and isnull(c.province, '''') in (select id from ' + quotename(@provinces) + N')'
        if isnull(@cities, '') <> ''
            set @where = @where + N' and isnull(c.city, '''') in (select id from ' + quotename(@cities) + N')'
        if isnull(@order_types, '') <> ''
            set @where = @where + N' and isnull(o.[Type], '''') in (select id from ' + quotename(@order_types) + N')'
        if isnull(@modes, '') <> ''
            set @where = @where + N' and isnull(o.[Mode], '''') in (select id from ' + quotename(@modes) + N')'
        if isnull(@salesmans, '') <> ''
            set @where = @where + N' and isnull(o.Saleman, '''') in (select id from ' + quotename(@salesmans) + N')'
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = o.Customer_ID or rc.Customer_ID = N''全部''))'

        -- Goods conditions act on the lines: only matching lines count, and an order takes part
        -- only through them.
        set @lines = N''
        if isnull(@goodses, '') <> ''
            set @lines = @lines + N' and l.Goods_No in (select id from ' + quotename(@goodses) + N')'
        if isnull(@brands, '') <> '' set @lines = @lines + N' and g.brand in (select id from ' + quotename(@brands) + N')'
        if isnull(@categories, '') <> ''
            set @lines = @lines + N' and g.category in (select id from ' + quotename(@categories) + N')'
        if isnull(@years, '') <> '' set @lines = @lines + N' and g.[year] in (select id from ' + quotename(@years) + N')'
        if isnull(@seasons, '') <> ''
            set @lines = @lines + N' and g.season in (select id from ' + quotename(@seasons) + N')'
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
        exec sp_executesql @sql,
            N'@userid varchar(100), @keywords varchar(100), @code varchar(100), @manual_code varchar(100), @state int,
              @finish_state int, @created_begin varchar(10), @created_end varchar(10), @bill_begin varchar(10),
              @bill_end varchar(10), @audited_begin varchar(10), @audited_end varchar(10)',
            @userid = @userid, @keywords = @keywords, @code = @code, @manual_code = @manual_code, @state = @state,
            @finish_state = @finish_state, @created_begin = @created_begin, @created_end = @created_end,
            @bill_begin = @bill_begin, @bill_end = @bill_end, @audited_begin = @audited_begin,
            @audited_end = @audited_end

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
