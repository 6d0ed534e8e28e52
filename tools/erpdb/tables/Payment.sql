if object_id(N'dbo.[Payment]', N'U') is null
create table dbo.[Payment] (
    Payment_No varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Received_Date datetime null,
    Payment varchar(50) null,
    Amount decimal(18, 2) null,
    DeliveryID varchar(20) null,
    Posted bit null
)
go
if col_length(N'dbo.[Payment]', N'Manual_ID') is null
    alter table dbo.[Payment] add Manual_ID varchar(100) null
go
if col_length(N'dbo.[Payment]', N'Operator') is null
    alter table dbo.[Payment] add Operator varchar(50) null
go
if col_length(N'dbo.[Payment]', N'SortingID') is null
    alter table dbo.[Payment] add SortingID varchar(20) null
go
if col_length(N'dbo.[Payment]', N'PureceiptID') is null
    alter table dbo.[Payment] add PureceiptID varchar(20) null
go
if col_length(N'dbo.[Payment]', N'PuReceiptID') is null
    alter table dbo.[Payment] add PuReceiptID varchar(20) null
if col_length(N'dbo.[Payment]', N'Manual_ID') is null
    alter table dbo.[Payment] add Manual_ID varchar(100) null
go
if col_length(N'dbo.[Payment]', N'Operator') is null
    alter table dbo.[Payment] add Operator varchar(50) null
go
if col_length(N'dbo.[Payment]', N'Remarks') is null
    alter table dbo.[Payment] add Remarks varchar(500) null
go
if col_length(N'dbo.[Payment]', N'Saleman') is null
    alter table dbo.[Payment] add Saleman varchar(50) null
if col_length(N'dbo.[Payment]', N'PostedDate') is null
    alter table dbo.[Payment] add PostedDate datetime null
go
if col_length(N'dbo.[Payment]', N'PostUser') is null
    alter table dbo.[Payment] add PostUser varchar(50) null
go
if col_length(N'dbo.[Payment]', N'Input_Date') is null
    alter table dbo.[Payment] add Input_Date datetime null
go
if col_length(N'dbo.[Payment]', N'PostedDate') is null
    alter table dbo.[Payment] add PostedDate datetime null
if col_length(N'dbo.[Payment]', N'Remarks') is null
    alter table dbo.[Payment] add Remarks varchar(500) null
go
if col_length(N'dbo.[Payment]', N'Company_ID') is null
    alter table dbo.[Payment] add Company_ID varchar(50) null
go
if col_length(N'dbo.[Payment]', N'PureceiptID') is null
    alter table dbo.[Payment] add PureceiptID varchar(20) null
go
if col_length(N'dbo.[Payment]', N'SortingID') is null
    alter table dbo.[Payment] add SortingID varchar(20) null
go
if col_length(N'dbo.[Payment]', N'Saleman') is null
    alter table dbo.[Payment] add Saleman varchar(100) null
go
-- The ERP keeps the salesman on its receipt and fee rows (its indexes name the column).
if col_length(N'dbo.[Payment]', N'Saleman') is null
    alter table dbo.[Payment] add Saleman varchar(50) null
