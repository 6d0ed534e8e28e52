-- A customer's bills from one day to another, one row per bill with its kind ([type], repeated in
-- item), number, date, customer, quantity, amount as the bill shows it, remark and ReceiveType
-- (+1 or -1, the sign towards the debt), written into the work table the caller names. The name
-- is checked and bracketed.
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
    -- Days count whole, so an open end (9999-12-31) needs no day added.
    set @sql = N'select cast([type] as nvarchar(50)) [type], cast([type] as nvarchar(50)) item, '
             + N'cast(BillID as varchar(20)) billid, BillDate billdate, cast(Customer_ID as varchar(50)) billcustomer_id, '
             + N'cast(null as int) quantity, cast(amount as decimal(18, 2)) amount, cast(null as varchar(200)) remark, '
             + N'case when [type] in (N''退货'', N''回款'') then -1 else 1 end ReceiveType into '
             + quotename(@DataTable) + N' from dbo.vCustomerAccount where Customer_ID = @id'
             + N' and datediff(day, convert(datetime, @from, 120), BillDate) >= 0'
             + N' and datediff(day, BillDate, convert(datetime, @to, 120)) >= 0';
    exec sp_executesql @sql, N'@id varchar(100), @from varchar(30), @to varchar(30)',
         @id = @customer_id, @from = @StartDate, @to = @EndDate;
end
go
