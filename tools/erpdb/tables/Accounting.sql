-- Which customers' receivables a bill raises (AccountingType 1) or lowers (2), in the shape of
-- the third ERP generation with AccountingID.
if object_id(N'dbo.[Accounting]', N'U') is null
create table dbo.[Accounting] (
    AccountingID uniqueidentifier not null primary key,
    ModuleID varchar(20) not null,
    BillID varchar(20) not null,
    AccountingType int null,
    RegistrationID varchar(50) null,
    PriceType varchar(20) null
)
