-- The third ERP generation's name for the same account at a date.
if object_id(N'dbo.pn_GetCustomerAccount', N'P') is null
    exec(N'create procedure dbo.pn_GetCustomerAccount as return 0')
go
alter procedure dbo.pn_GetCustomerAccount
    @Customer_ID varchar(100) = '',
    @EndDate varchar(30) = '',
    @AutoGetSaveDate int = 1,
    @CustomerTable varchar(100) = '',
    @DataTable varchar(100) = '',
    @StartDate varchar(30) = ''
as
begin
    set nocount on;
    exec dbo.p_GetCustomerAccount @Customer_ID = @Customer_ID, @EndDate = @EndDate, @AutoGetSaveDate = @AutoGetSaveDate,
        @CustomerTable = @CustomerTable, @DataTable = @DataTable, @StartDate = @StartDate;
end
go
