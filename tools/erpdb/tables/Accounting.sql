-- The ERP accounting of a bill: AccountingType 1 adds to the registered account, any other value subtracts.
if object_id(N'dbo.[Accounting]', N'U') is null
create table dbo.[Accounting] (
    AccountingID varchar(30) not null primary key,
    RegistrationID varchar(50) null,
    ModuleID varchar(50) null,
    BillID varchar(30) null,
    AccountingType int null
)
