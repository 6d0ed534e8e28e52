create procedure {{.AppSchemaName}}.p_rpt_receipt_day_sum_list
    {{template "list_parameters" .}}
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @customers varchar(100) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Audited customer receipts (Payment) of the customers the user may see, within the user's
    -- position, summed per day and pay way: one report row per day with the columns
    -- "<pay way>_$_amount" and "<pay way>_$_billcount" of every pay way of the period.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @temp nvarchar(100),
        @position int, @payway nvarchar(200), @amount_col nvarchar(300), @count_col nvarchar(300),
        @sums nvarchar(max)

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@customers"}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @temp = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
        set @sql = N'select convert(varchar(10), a.Received_Date, 120) date, rtrim(isnull(a.Payment, '''')) payway, '
            + N'sum(a.Amount) amount, count(distinct a.Payment_No + N''|'' + rtrim(isnull(a.Payment, ''''))) billcount '
            + N'into ' + @temp + N' from dbo.Payment a with (nolock) '
            + N'left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where a.Posted = 1'
        if isnull(@date_begin, '') <> '' set @sql = @sql + N' and datediff(day, @date_begin, a.Received_Date) >= 0'
        if isnull(@date_end, '') <> '' set @sql = @sql + N' and datediff(day, a.Received_Date, @date_end) >= 0'
        if isnull(@customers, '') <> ''
            set @sql = @sql + N' and a.Customer_ID in (select id from ' + quotename(@customers) + N')'
        if isnull(@ignoreright, 0) = 0
            set @sql = @sql + N' and {{template "shop_right_term" "a.Customer_ID"}}'
        {{template "bill_list_position_rule" .}}
        set @sql = @sql + N' group by convert(varchar(10), a.Received_Date, 120), rtrim(isnull(a.Payment, ''''))'
            + N' having sum(a.Amount) <> 0'
        exec sp_executesql @sql, N'@userid varchar(100), @date_begin varchar(10), @date_end varchar(10)',
            @userid, @date_begin, @date_end

        set @sql = N'update ' + @temp + N' set payway = N''<空>'' where payway = '''''
        exec sp_executesql @sql

        create table #payways (payway nvarchar(200))
        set @sql = N'insert into #payways (payway) select distinct payway from ' + @temp
        exec sp_executesql @sql
        set @sums = N''
        declare payways cursor local fast_forward for select payway from #payways
        open payways
        fetch next from payways into @payway
        while @@fetch_status = 0
        begin
            set @amount_col = quotename(@payway + N'_$_amount', N'"')
            set @count_col = quotename(@payway + N'_$_billcount', N'"')
            set @sql = N'alter table ' + @temp + N' add ' + @amount_col + N' decimal(18, 2) not null default 0'
            exec sp_executesql @sql
            set @sql = N'alter table ' + @temp + N' add ' + @count_col + N' int not null default 0'
            exec sp_executesql @sql
            set @sql = N'update ' + @temp + N' set ' + @amount_col + N' = isnull(amount, 0), ' + @count_col
                + N' = isnull(billcount, 0) where payway = @payway'
            exec sp_executesql @sql, N'@payway nvarchar(200)', @payway
            set @sums = @sums + N', sum(a.' + @amount_col + N') ' + @amount_col + N', sum(a.' + @count_col + N') ' + @count_col
            fetch next from payways into @payway
        end
        close payways
        deallocate payways
        drop table #payways

        set @sql = N'select row_number() over (order by a.date) as id, a.date' + @sums
            + N' into ' + @table + N' from ' + @temp + N' a group by a.date'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id); drop table ' + @temp
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999
    set @sql = N'select top (@limit) t.* from ' + @table + N' t where t.id > @offset order by t.id'
    exec sp_executesql @sql, N'@limit int, @offset int', @limit, @offset
end
