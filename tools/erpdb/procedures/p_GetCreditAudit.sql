-- The credit audit of a customer: its credit limit, what it owes today (the ERP's account), what
-- is left and by how much the debt exceeds the limit.
if object_id(N'dbo.p_GetCreditAudit', N'P') is null
    exec(N'create procedure dbo.p_GetCreditAudit as return 0')
go
alter procedure dbo.p_GetCreditAudit
    @Customer_ID varchar(50)
as
begin
    set nocount on;
    declare @amount decimal(18, 2);
    select @amount = isnull(sum(balance), 0) from dbo.vCustomerAccount where Customer_ID = @Customer_ID;
    select isnull(c.Credit, 0) credit,
           case when @amount > isnull(c.Credit, 0) then @amount - isnull(c.Credit, 0) else 0 end creditshort,
           isnull(c.Credit, 0) credittotal, @amount amount, isnull(c.Credit, 0) - @amount balance
    from dbo.Customer c where c.Customer_ID = @Customer_ID;
end
go
