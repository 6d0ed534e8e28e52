-- The bills of a customer's account from one day to another (either bound may be empty), one row
-- per bill with its kind, amount, number, date, item, remark and quantity, written into the work
-- table the caller names. The name is checked and bracketed.
if object_id(N'dbo.pn_GetCustomerHappenAmount', N'P') is null
    exec(N'create procedure dbo.pn_GetCustomerHappenAmount as return 0')
go
alter procedure dbo.pn_GetCustomerHappenAmount
    @customer_id varchar(100),
    @StartDate varchar(30),
    @EndDate varchar(30),
    @DataTable varchar(100)
as
begin
    set nocount on;
    if isnull(@DataTable, '') = '' or @DataTable like '%[^0-9A-Za-z_#]%'
    begin
        raiserror(N'invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select cast([type] as nvarchar(50)) [type], cast(amount as decimal(18, 2)) amount, '
             + N'cast(BillID as varchar(100)) BillID, BillDate, Item, Remark, quantity into '
             + quotename(@DataTable) + N' from dbo.vCustomerAccount where Customer_ID = @id'
             + N' and (isnull(@from, '''') = '''' or BillDate >= @from)'
             + N' and (isnull(@to, '''') = '''' or BillDate < dateadd(day, 1, convert(datetime, @to, 120)))';
    exec sp_executesql @sql, N'@id varchar(100), @from varchar(30), @to varchar(30)',
         @id = @customer_id, @from = @StartDate, @to = @EndDate;
end
go
