if object_id(N'dbo.[Payments]', N'U') is null
create table dbo.[Payments] (
    Payment_No varchar(20) not null primary key,
    Supply_No varchar(50) null,
    Customer_ID varchar(50) null,
    Pay_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
go
-- The supplier payment's number as the un-audit reads it.
if col_length(N'dbo.[Payments]', N'Payment_No') is null
    alter table dbo.[Payments] add Payment_No varchar(20) null
go
if col_length(N'dbo.[Payments]', N'PostedDate') is null
    alter table dbo.[Payments] add PostedDate datetime null
go
if col_length(N'dbo.[Payments]', N'PostUser') is null
    alter table dbo.[Payments] add PostUser varchar(50) null
go
if col_length(N'dbo.[Payments]', N'Company_ID') is null
    alter table dbo.[Payments] add Company_ID varchar(50) null
go
if col_length(N'dbo.[Payments]', N'Payment') is null
    alter table dbo.[Payments] add Payment varchar(50) null
go
if col_length(N'dbo.[Payments]', N'Operator') is null
    alter table dbo.[Payments] add Operator varchar(50) null
go
if col_length(N'dbo.[Payments]', N'Input_Date') is null
    alter table dbo.[Payments] add Input_Date datetime null
go
if col_length(N'dbo.[Payments]', N'Remarks') is null
    alter table dbo.[Payments] add Remarks varchar(500) null
go
-- The bank account a payment went to (the multi-way payment and the payment bill write them).
if col_length(N'dbo.[Payments]', N'accounts') is null
    alter table dbo.[Payments] add accounts varchar(100) null
go
if col_length(N'dbo.[Payments]', N'bank') is null
    alter table dbo.[Payments] add bank varchar(100) null
go
if col_length(N'dbo.[Payments]', N'accountsname') is null
    alter table dbo.[Payments] add accountsname varchar(100) null
