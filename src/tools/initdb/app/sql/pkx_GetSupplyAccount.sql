create procedure {{.AppSchemaName}}.pkx_GetSupplyAccount
    @SupplyTable varchar(50) = '',
    @Supply_No varchar(50) = '',
    @StartDate varchar(10) = '1900-01-01',
    @EndDate varchar(10) = '2100-01-01',
    @AutoGetSaveDate bit = 1,
    @Company_ID varchar(20) = '',
    @DataTable varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The payable of each supplier at the end date: the amount of its last closing (HPayable),
    -- the payables booked after that closing day up to the end day and the payments made in the
    -- same days, one row per supplier that has any of them.
    set nocount on

    declare @sql varchar(8000), @id varchar(50), @save_table varchar(100), @one_table varchar(100),
            @supply_name varchar(300), @data_name varchar(300), @start varchar(40), @end varchar(40),
            @company varchar(100)

    if isnull(@StartDate, '') = '' set @StartDate = '1900-01-01'
    if isnull(@EndDate, '') = '' set @EndDate = '2100-01-01'
    set @start = '''' + replace(@StartDate, '''', '''''') + ''''
    set @end = '''' + replace(@EndDate, '''', '''''') + ''''
    set @company = ''
    if ltrim(rtrim(isnull(@Company_ID, ''))) <> ''
        set @company = ' and x.Company_ID = ''' + replace(@Company_ID, '''', '''''') + ''''

    -- Table names come from callers: each part (a table, or a schema and a table) is checked and
    -- bracketed, so that no text of theirs ends up as SQL.
    if isnull(@Supply_No, '') = ''
    begin
        if parsename(@SupplyTable, 1) is null or parsename(@SupplyTable, 3) is not null
           or @SupplyTable like '%[^0-9A-Za-z_#@$.]%'
        begin
            raiserror(N'无效的供应商表名', 16, 1)
            return
        end
        set @supply_name = isnull(quotename(parsename(@SupplyTable, 2)) + '.', '') + quotename(parsename(@SupplyTable, 1))
    end
    if ltrim(rtrim(isnull(@DataTable, ''))) <> ''
    begin
        if parsename(@DataTable, 1) is null or parsename(@DataTable, 3) is not null
           or @DataTable like '%[^0-9A-Za-z_#@$.]%'
        begin
            raiserror(N'无效的结果表名', 16, 1)
            return
        end
        set @data_name = isnull(quotename(parsename(@DataTable, 2)) + '.', '') + quotename(parsename(@DataTable, 1))
    end

    exec p_GetID @id output
    set @save_table = quotename('##' + @id)

    if isnull(@Supply_No, '') <> ''
    begin
        exec p_GetID @id output
        set @one_table = quotename('##' + @id)
        set @sql = 'create table ' + @one_table + ' (Supply_No varchar(50)) insert into ' + @one_table
                 + ' (Supply_No) values (''' + replace(@Supply_No, '''', '''''') + ''')'
        exec (@sql)
        set @supply_name = @one_table
    end

    -- Each supplier's closing day: its latest closing in the window, else the start date.
    set @sql = 'select s.Supply_No, isnull(max(h.SaveDate), convert(datetime, ' + @start + ', 120)) SaveDate into '
             + @save_table + ' from ' + @supply_name + ' s left join dbo.HPayable h on h.Supply_No = s.Supply_No and '
             + case when @AutoGetSaveDate = 1
                    then 'h.SaveDate >= convert(datetime, ' + @start + ', 120) and h.SaveDate < convert(datetime, '
                         + @end + ', 120)'
                    else 'h.SaveDate = convert(datetime, ' + @start + ', 120)' end
             + ' group by s.Supply_No'
    exec (@sql)

    -- The caller's table is declared with its types, so that the caller can index it at once.
    set @sql = case when @data_name is null then ''
                    else 'create table ' + @data_name + ' (Supply_No varchar(50) not null, UpAmount decimal(18, 2) null, '
                         + 'CurrentAmount decimal(18, 2) null, Payment decimal(18, 2) null, SumAmount decimal(18, 2) null, '
                         + 'YfAmount decimal(18, 2) null) insert into ' + @data_name
                         + ' (Supply_No, UpAmount, CurrentAmount, Payment, SumAmount, YfAmount) ' end
             + 'select t.Supply_No, sum(t.UpAmount) UpAmount, sum(t.CurrentAmount) CurrentAmount, sum(t.Payment) Payment, '
             + 'isnull(sum(t.UpAmount), 0) + isnull(sum(t.CurrentAmount), 0) SumAmount, '
             + 'isnull(sum(t.UpAmount), 0) + isnull(sum(t.CurrentAmount), 0) - isnull(sum(t.Payment), 0) YfAmount'
             + ' from ('
             + 'select h.Supply_No, sum(h.Amount) UpAmount, cast(null as decimal(18, 2)) CurrentAmount, '
             + 'cast(null as decimal(18, 2)) Payment from dbo.HPayable h inner join ' + @save_table
             + ' d on d.Supply_No = h.Supply_No and h.SaveDate = d.SaveDate group by h.Supply_No'
             + ' union all '
             + 'select x.Supply_No, null, sum(x.Amount), null from dbo.vSupplyAccount x inner join ' + @save_table
             + ' d on d.Supply_No = x.Supply_No where x.[Type] <> N''付款'' and datediff(day, d.SaveDate, x.BillDate) > 0'
             + ' and datediff(day, x.BillDate, convert(datetime, ' + @end + ', 120)) >= 0' + @company
             + ' group by x.Supply_No'
             + ' union all '
             + 'select x.Supply_No, null, null, sum(x.Amount) from dbo.Payments x inner join ' + @save_table
             + ' d on d.Supply_No = x.Supply_No where x.Posted = 1 and datediff(day, d.SaveDate, x.Pay_Date) > 0'
             + ' and datediff(day, x.Pay_Date, convert(datetime, ' + @end + ', 120)) >= 0' + @company
             + ' group by x.Supply_No'
             + ') t group by t.Supply_No'
    exec (@sql)

    if @one_table is not null
    begin
        set @sql = 'drop table ' + @one_table
        exec (@sql)
    end
    set @sql = 'drop table ' + @save_table
    exec (@sql)
end
