-- The bills of a customer's account from one day to another (either bound may be empty), one row
-- per bill with its kind ([type]), item, number, date, customer, quantity, amount as the bill
-- shows it, remark and ReceiveType (+1 or -1, the sign towards the debt), written into the work
-- table the caller names; with a table of customers, their sums by kind instead. The names are
-- checked and bracketed.
if object_id(N'dbo.pn_GetCustomerHappenAmount', N'P') is null
    exec(N'create procedure dbo.pn_GetCustomerHappenAmount as return 0')
go
alter procedure dbo.pn_GetCustomerHappenAmount
    @customer_id varchar(100) = '',
    @StartDate varchar(30),
    @EndDate varchar(30),
    @DataTable varchar(100),
    @CustomerTable varchar(100) = '',
    @HavePayment int = 1
as
begin
    set nocount on;
    if isnull(@DataTable, '') = '' or @DataTable like '%[^0-9A-Za-z_#]%'
    begin
        raiserror(N'invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    -- With a table of customers: per customer and kind the sign of the kind on the receivable
    -- (ReceiveType 1 or -1) and its amount; receipts only with @HavePayment.
    if isnull(@CustomerTable, '') <> ''
    begin
        if @CustomerTable like '%[^0-9A-Za-z_#]%'
        begin
            raiserror(N'invalid customer table name', 16, 1);
            return;
        end
        set @sql = N'create table ' + quotename(@DataTable) + N' (Customer_ID varchar(100) not null, '
                 + N'ReceiveType int not null, Amount decimal(18, 2) null) insert into ' + quotename(@DataTable)
                 + N' (Customer_ID, ReceiveType, Amount) '
                 + N'select v.Customer_ID, case when v.[type] in (N''退货'', N''回款'') then -1 else 1 end, '
                 + N'cast(sum(v.amount) as decimal(18, 2))'
                 + N' from dbo.vCustomerAccount v inner join ' + quotename(@CustomerTable) + N' m on m.customer_id = v.Customer_ID'
                 + N' where v.BillDate >= convert(datetime, @from, 120)'
                 + N' and v.BillDate < dateadd(day, 1, convert(datetime, @to, 120))'
                 + case when @HavePayment = 1 then N'' else N' and v.[type] <> N''回款''' end
                 + N' group by v.Customer_ID, v.[type]';
        exec sp_executesql @sql, N'@from varchar(30), @to varchar(30)', @from = @StartDate, @to = @EndDate;
        return;
    end
    -- Days count whole, so an open end (9999-12-31) needs no day added; an empty bound is open.
    if isnull(@StartDate, '') = '' set @StartDate = '1900-01-01';
    if isnull(@EndDate, '') = '' set @EndDate = '9999-12-31';
    set @sql = N'select cast([type] as nvarchar(50)) [type], cast(Item as nvarchar(50)) item, '
             + N'cast(BillID as varchar(100)) billid, BillDate billdate, cast(Customer_ID as varchar(50)) billcustomer_id, '
             + N'quantity, cast(amount as decimal(18, 2)) amount, cast(Remark as nvarchar(500)) remark, '
             + N'case when [type] in (N''退货'', N''回款'') then -1 else 1 end ReceiveType into '
             + quotename(@DataTable) + N' from dbo.vCustomerAccount where Customer_ID = @id'
             + N' and datediff(day, convert(datetime, @from, 120), BillDate) >= 0'
             + N' and datediff(day, BillDate, convert(datetime, @to, 120)) >= 0';
    exec sp_executesql @sql, N'@id varchar(100), @from varchar(30), @to varchar(30)',
         @id = @customer_id, @from = @StartDate, @to = @EndDate;
end
go
