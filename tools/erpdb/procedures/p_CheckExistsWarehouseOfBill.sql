-- Whether any bill header of the ERP names the warehouse: deliveries, returns, receipts, purchase
-- returns, sortings and shop receipts.
if object_id(N'dbo.p_CheckExistsWarehouseOfBill', N'P') is null
    exec(N'create procedure dbo.p_CheckExistsWarehouseOfBill as return 0')
go
alter procedure dbo.p_CheckExistsWarehouseOfBill
    @Warehouse_No varchar(50),
    @IsExistsWarehouseOfBill bit output
as
begin
    set nocount on;
    set @IsExistsWarehouseOfBill = 0;
    if exists (select 1 from dbo.Delivery where Warehouse_No = @Warehouse_No)
       or exists (select 1 from dbo.Dealereturn where Warehouse_No = @Warehouse_No)
       or exists (select 1 from dbo.Pureceipt where Warehouse_No = @Warehouse_No)
       or exists (select 1 from dbo.PuReturn where Warehouse_No = @Warehouse_No)
       or exists (select 1 from dbo.Sorting where Warehouse_No = @Warehouse_No)
       or exists (select 1 from dbo.ShopTin where FmWarehouse_No = @Warehouse_No)
        set @IsExistsWarehouseOfBill = 1;
end
go
