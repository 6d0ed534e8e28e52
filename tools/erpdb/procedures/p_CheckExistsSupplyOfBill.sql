-- Whether any purchase, shop purchase or payment header of the ERP names the supplier.
if object_id(N'dbo.p_CheckExistsSupplyOfBill', N'P') is null
    exec(N'create procedure dbo.p_CheckExistsSupplyOfBill as return 0')
go
alter procedure dbo.p_CheckExistsSupplyOfBill
    @Supply_No varchar(50),
    @IsExistsSupplyOfBill bit output
as
begin
    set nocount on;
    set @IsExistsSupplyOfBill = 0;
    if exists (select 1 from dbo.Purchase where Supply_No = @Supply_No)
       or exists (select 1 from dbo.Pureceipt where Supply_No = @Supply_No)
       or exists (select 1 from dbo.PuReturn where Supply_No = @Supply_No)
       or exists (select 1 from dbo.ShopTin where Supply_No = @Supply_No)
       or exists (select 1 from dbo.Dealereturn where Supply_No = @Supply_No)
       or exists (select 1 from dbo.Payments where Supply_No = @Supply_No)
        set @IsExistsSupplyOfBill = 1;
end
go
