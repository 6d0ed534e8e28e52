-- Whether any bill of the ERP names the customer: deliveries, sortings, orders, receipts, returns,
-- shop receipts and fee bills.
if object_id(N'dbo.p_CheckExistsCustomerOfBill', N'P') is null
    exec(N'create procedure dbo.p_CheckExistsCustomerOfBill as return 0')
go
alter procedure dbo.p_CheckExistsCustomerOfBill
    @Customer_ID varchar(50),
    @IsExistsCustomerOfBill bit output
as
begin
    set nocount on;
    set @IsExistsCustomerOfBill = 0;
    if exists (select 1 from dbo.Delivery where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.Sorting where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.Orders where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.Payment where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.Pureceipt where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.ShopTin where Customer_ID = @Customer_ID)
       or exists (select 1 from dbo.Charges where Customer_ID = @Customer_ID)
        set @IsExistsCustomerOfBill = 1;
end
go
