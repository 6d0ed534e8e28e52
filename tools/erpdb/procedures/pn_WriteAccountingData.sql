-- The ERP's accounting of a posted bill: the bill's customer has its receivable raised by a sale
-- outbound or distribution bill (AccountingType 1) and lowered by a customer return (2), by the
-- amount of each goods row. The caller has deleted the bill's old rows. Works on both shapes of
-- the accounting tables: with Accounting.AccountingID (rows linked by it) and without (rows keyed
-- by ModuleID and BillID).
if object_id(N'dbo.pn_WriteAccountingData', N'P') is null
    exec(N'create procedure dbo.pn_WriteAccountingData as return 0')
go
alter procedure dbo.pn_WriteAccountingData
    @ModuleID varchar(20),
    @BillID varchar(100)
as
begin
    set nocount on;
    declare @customer varchar(50), @priceType varchar(20), @type int, @goods nvarchar(300), @key sysname,
            @price sysname, @sql nvarchar(max);
    if @ModuleID = 'Delivery'
        select @customer = Customer_ID, @priceType = [Mode], @type = 1, @goods = N'dbo.DeliveryGoods',
               @key = N'DeliveryID', @price = N'UnitPrice'
        from dbo.Delivery where DeliveryID = @BillID;
    else if @ModuleID = 'Sorting'
        select @customer = Customer_ID, @priceType = [Type], @type = 1, @goods = N'dbo.SortingGoods',
               @key = N'SortingID', @price = N'UnitPrice'
        from dbo.Sorting where SortingID = @BillID;
    else if @ModuleID = 'Pureceipt'
        select @customer = Customer_ID, @priceType = PriceType, @type = 2, @goods = N'dbo.PuReceiptGoods',
               @key = N'PureceiptID', @price = N'BalancePrice'
        from dbo.Pureceipt where PureceiptID = @BillID;
    if @customer is null return;

    if col_length('dbo.Accounting', 'AccountingID') is not null
        set @sql = N'declare @id uniqueidentifier = newid();
            insert into dbo.Accounting(AccountingID, ModuleID, BillID, AccountingType, RegistrationID, PriceType)
            values (@id, @ModuleID, @BillID, @type, @customer, @priceType);
            insert into dbo.AccountingList(AccountingID, Goods_No, Price, Quantity, Amount)
            select @id, Goods_No, ' + @price + N', Quantity, ' + @price + N' * Quantity from ' + @goods
            + N' where ' + @key + N' = @BillID;';
    else
        set @sql = N'insert into dbo.Accounting(ModuleID, BillID, AccountingType, RegistrationID, PriceType)
            values (@ModuleID, @BillID, @type, @customer, @priceType);
            insert into dbo.AccountingList(ModuleID, BillID, Goods_No, Price, Quantity, Amount)
            select @ModuleID, @BillID, Goods_No, ' + @price + N', Quantity, ' + @price + N' * Quantity from '
            + @goods + N' where ' + @key + N' = @BillID;';
    exec sp_executesql @sql,
        N'@ModuleID varchar(20), @BillID varchar(100), @type int, @customer varchar(50), @priceType varchar(20)',
        @ModuleID = @ModuleID, @BillID = @BillID, @type = @type, @customer = @customer, @priceType = @priceType;
end
go
