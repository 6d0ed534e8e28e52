-- The ERP's receivable of a customer at a date, one row for each customer that settles under the
-- same account (the account customer and its shops): the last closing not after the date
-- (@AutoGetSaveDate = 1; otherwise none) plus the movements after that closing day up to the date.
if object_id(N'dbo.p_GetCustomerAccount', N'P') is null
    exec(N'create procedure dbo.p_GetCustomerAccount as return 0')
go
alter procedure dbo.p_GetCustomerAccount
    @Customer_ID varchar(100) = '',
    @EndDate varchar(30) = '',
    @AutoGetSaveDate int = 1,
    @CustomerTable varchar(100) = '',
    @DataTable varchar(100) = '',
    @StartDate varchar(30) = ''
as
begin
    set nocount on;
    declare @before datetime;
    if isnull(@EndDate, '') = '' set @EndDate = convert(varchar(10), getdate(), 120);
    set @before = dateadd(day, datediff(day, 0, convert(datetime, @EndDate, 120)) + 1, 0);

    -- With a table of customers (column customer_id) the accounts of them all go into a new table
    -- @DataTable (Customer_ID, CurrentAmount, Payment, YsAmount), one row per customer, each on its
    -- own account only: the movements other than receipts and the receipts dated after @StartDate
    -- (and after the closing) up to the date, and the balance at the date.
    if isnull(@CustomerTable, '') <> ''
    begin
        declare @sql nvarchar(max), @from datetime, @span nvarchar(max);
        set @from = case when isnull(@StartDate, '') = '' then convert(datetime, '1900-01-01', 120)
                         else dateadd(day, datediff(day, 0, convert(datetime, @StartDate, 120)) + 1, 0) end;
        set @span = N'v.Customer_ID = m.customer_id and v.BillDate < @before and v.BillDate >= @from '
            + N'and (h.SaveDate is null or v.BillDate >= dateadd(day, datediff(day, 0, h.SaveDate) + 1, 0))';
        set @sql = N'create table ' + quotename(@DataTable) + N' (Customer_ID varchar(100) not null, '
            + N'CurrentAmount decimal(18, 2) not null, Payment decimal(18, 2) not null, '
            + N'YsAmount decimal(18, 2) not null); insert into ' + quotename(@DataTable)
            + N' (Customer_ID, CurrentAmount, Payment, YsAmount) '
            + N'select m.customer_id, '
            + N'isnull((select sum(v.balance) from dbo.vCustomerAccount v where ' + @span + N' and v.[type] <> N''回款''), 0), '
            + N'isnull((select sum(v.amount) from dbo.vCustomerAccount v where ' + @span + N' and v.[type] = N''回款''), 0), '
            + N'isnull(h.Amount, 0) + isnull((select sum(v.balance) '
            + N'from dbo.vCustomerAccount v where v.Customer_ID = m.customer_id and v.BillDate < @before '
            + N'and (h.SaveDate is null or v.BillDate >= dateadd(day, datediff(day, 0, h.SaveDate) + 1, 0))), 0) '
            + N'from '
            + isnull(quotename(parsename(@CustomerTable, 2)) + N'.', N'') + quotename(parsename(@CustomerTable, 1))
            + N' m left join dbo.HReceivable h on h.Customer_ID = m.customer_id and @auto = 1 and h.SaveDate = '
            + N'(select max(r.SaveDate) from dbo.HReceivable r where r.Customer_ID = m.customer_id and r.SaveDate < @before)';
        exec sp_executesql @sql, N'@before datetime, @from datetime, @auto int', @before, @from, @AutoGetSaveDate;
        return;
    end

    create table #members (id varchar(100) not null);
    -- The account column comes with the server's installer; before it, a customer is its own account.
    if col_length('dbo.Customer', 'AccountCustomer_ID') is not null
        exec sp_executesql N'insert into #members (id)
            select c.Customer_ID from dbo.Customer c
            inner join dbo.Customer x on x.Customer_ID = @id
            where isnull(nullif(rtrim(c.AccountCustomer_ID), ''''), c.Customer_ID)
                = isnull(nullif(rtrim(x.AccountCustomer_ID), ''''), x.Customer_ID)',
            N'@id varchar(100)', @id = @Customer_ID;
    if not exists (select 1 from #members) insert into #members (id) values (@Customer_ID);

    select m.id customer_id, isnull(h.Amount, 0) upamount,
           isnull(h.Amount, 0) + isnull((select sum(v.balance) from dbo.vCustomerAccount v
                                         where v.Customer_ID = m.id and v.BillDate < @before
                                           and (h.SaveDate is null
                                                or v.BillDate >= dateadd(day, datediff(day, 0, h.SaveDate) + 1, 0))), 0)
               ysamount
    from #members m
    left join dbo.HReceivable h on h.Customer_ID = m.id and @AutoGetSaveDate = 1
        and h.SaveDate = (select max(r.SaveDate) from dbo.HReceivable r where r.Customer_ID = m.id and r.SaveDate < @before)
    order by m.id;
end
go
