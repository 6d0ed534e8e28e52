-- The third ERP generation's name for the same credit audit.
if object_id(N'dbo.pn_GetCreditAudit', N'P') is null
    exec(N'create procedure dbo.pn_GetCreditAudit as return 0')
go
alter procedure dbo.pn_GetCreditAudit
    @Customer_ID varchar(50)
as
begin
    set nocount on;
    exec dbo.p_GetCreditAudit @Customer_ID = @Customer_ID;
end
go
