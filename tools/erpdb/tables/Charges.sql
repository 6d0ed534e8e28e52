if object_id(N'dbo.[Charges]', N'U') is null
create table dbo.[Charges] (
    Charge_No varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Charge_Date datetime null,
    Item varchar(50) null,
    Amount decimal(18, 2) null,
    Posted bit null
)
go
if col_length(N'dbo.[Charges]', N'Operator') is null
    alter table dbo.[Charges] add Operator varchar(50) null
go
if col_length(N'dbo.[Charges]', N'DeliveryID') is null
    alter table dbo.[Charges] add DeliveryID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'SortingID') is null
    alter table dbo.[Charges] add SortingID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'PureceiptID') is null
    alter table dbo.[Charges] add PureceiptID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'PuReceiptID') is null
    alter table dbo.[Charges] add PuReceiptID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'Operator') is null
    alter table dbo.[Charges] add Operator varchar(50) null
go
if col_length(N'dbo.[Charges]', N'Remarks') is null
    alter table dbo.[Charges] add Remarks varchar(500) null
go
if col_length(N'dbo.[Charges]', N'Saleman') is null
    alter table dbo.[Charges] add Saleman varchar(50) null
go
if col_length(N'dbo.[Charges]', N'Input_Date') is null
    alter table dbo.[Charges] add Input_Date datetime null
go
if col_length(N'dbo.[Charges]', N'PostedDate') is null
    alter table dbo.[Charges] add PostedDate datetime null
go
if col_length(N'dbo.[Charges]', N'Operator') is null
    alter table dbo.[Charges] add Operator varchar(50) null
go
if col_length(N'dbo.[Charges]', N'PostedDate') is null
    alter table dbo.[Charges] add PostedDate datetime null
go
if col_length(N'dbo.[Charges]', N'PostUser') is null
    alter table dbo.[Charges] add PostUser varchar(50) null
go
if col_length(N'dbo.[Charges]', N'Input_Date') is null
    alter table dbo.[Charges] add Input_Date datetime null
go
if col_length(N'dbo.[Charges]', N'Remarks') is null
    alter table dbo.[Charges] add Remarks varchar(500) null
go
if col_length(N'dbo.[Charges]', N'Company_ID') is null
    alter table dbo.[Charges] add Company_ID varchar(50) null
go
if col_length(N'dbo.[Charges]', N'PureceiptID') is null
    alter table dbo.[Charges] add PureceiptID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'DeliveryID') is null
    alter table dbo.[Charges] add DeliveryID varchar(20) null
go
if col_length(N'dbo.[Charges]', N'SortingID') is null
    alter table dbo.[Charges] add SortingID varchar(20) null
go
-- The ERP keeps the salesman on its receipt and fee rows (its indexes name the column).
if col_length(N'dbo.[Charges]', N'Saleman') is null
    alter table dbo.[Charges] add Saleman varchar(50) null
