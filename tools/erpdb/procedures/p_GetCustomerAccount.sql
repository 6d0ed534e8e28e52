-- The ERP's receivable of a customer at a date, one row for each customer that settles under the
-- same account (the account customer and its shops): the last closing not after the date
-- (@AutoGetSaveDate = 1; otherwise none) plus the movements after that closing day up to the date.
-- With @CustomerTable (a table with a Customer_ID column) instead: one row for each customer of
-- the table, put into @DataTable (a global temporary table the procedure creates).
if object_id(N'dbo.p_GetCustomerAccount', N'P') is null
    exec(N'create procedure dbo.p_GetCustomerAccount as return 0')
go
alter procedure dbo.p_GetCustomerAccount
    @Customer_ID varchar(100) = '',
    @EndDate varchar(30) = '',
    @AutoGetSaveDate int = 1,
    @CustomerTable nvarchar(300) = null,
    @DataTable nvarchar(300) = null
as
begin
    set nocount on;
    declare @before datetime;
    if isnull(@EndDate, '') = '' set @EndDate = convert(varchar(10), getdate(), 120);
    set @before = dateadd(day, datediff(day, 0, convert(datetime, @EndDate, 120)) + 1, 0);

    create table #members (id varchar(100) not null);
    if @CustomerTable is not null
    begin
        if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
           or quotename(@CustomerTable) is null
        begin
            raiserror(N'p_GetCustomerAccount: invalid work table name', 16, 1);
            return;
        end
        declare @ins nvarchar(max);
        set @ins = N'insert into #members (id) select distinct Customer_ID from ' + quotename(@CustomerTable);
        exec sp_executesql @ins;
    end
    -- The account column comes with the server's installer; before it, a customer is its own account.
    else if col_length('dbo.Customer', 'AccountCustomer_ID') is not null
        exec sp_executesql N'insert into #members (id)
            select c.Customer_ID from dbo.Customer c
            inner join dbo.Customer x on x.Customer_ID = @id
            where isnull(nullif(rtrim(c.AccountCustomer_ID), ''''), c.Customer_ID)
                = isnull(nullif(rtrim(x.AccountCustomer_ID), ''''), x.Customer_ID)',
            N'@id varchar(100)', @id = @Customer_ID;
    if @CustomerTable is null and not exists (select 1 from #members)
        insert into #members (id) values (@Customer_ID);

    select m.id customer_id, isnull(h.Amount, 0) upamount,
           isnull(h.Amount, 0) + isnull((select sum(v.balance) from dbo.vCustomerAccount v
                                         where v.Customer_ID = m.id and v.BillDate < @before
                                           and (h.SaveDate is null
                                                or v.BillDate >= dateadd(day, datediff(day, 0, h.SaveDate) + 1, 0))), 0)
               ysamount
    into #account
    from #members m
    left join dbo.HReceivable h on h.Customer_ID = m.id and @AutoGetSaveDate = 1
        and h.SaveDate = (select max(r.SaveDate) from dbo.HReceivable r where r.Customer_ID = m.id and r.SaveDate < @before);
    if @CustomerTable is null
        select * from #account order by customer_id;
    else
    begin
        declare @out nvarchar(max);
        set @out = N'select * into ' + quotename(@DataTable) + N' from #account';
        exec sp_executesql @out;
    end
end
go
