if object_id(N'dbo.[Pureceipt]', N'U') is null
create table dbo.[Pureceipt] (
    PureceiptID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Supply_No varchar(50) null,
    Warehouse_No varchar(50) null,
    FmWarehouse_No varchar(50) null,
    Receipt_Date datetime null,
    [Type] int null,
    Posted bit null,
    PriceType varchar(20) null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null,
    ReturnType varchar(20) null,
    PuReturnID varchar(20) null
)

go
if col_length(N'dbo.[Pureceipt]', N'RenoticeID') is null
    alter table dbo.[Pureceipt] add RenoticeID varchar(20) null
go
if col_length(N'dbo.[Pureceipt]', N'Input_Date') is null
    alter table dbo.[Pureceipt] add Input_Date datetime null

go
if col_length(N'dbo.[Pureceipt]', N'ReturnMode') is null
    alter table dbo.[Pureceipt] add ReturnMode varchar(50) null
go
if col_length(N'dbo.[Pureceipt]', N'DealereturnID') is null
    alter table dbo.[Pureceipt] add DealereturnID varchar(20) null
go
if col_length(N'dbo.[Pureceipt]', N'Manual_ID') is null
    alter table dbo.[Pureceipt] add Manual_ID varchar(50) null
go
if col_length(N'dbo.[Pureceipt]', N'RenoticeID') is null
    alter table dbo.[Pureceipt] add RenoticeID varchar(20) null

go
if col_length(N'dbo.[Pureceipt]', N'DeliveryID') is null
    alter table dbo.[Pureceipt] add DeliveryID varchar(20) null

go
if col_length(N'dbo.[Pureceipt]', N'Saleman') is null
    alter table dbo.[Pureceipt] add Saleman varchar(50) null

go
if col_length(N'dbo.[Pureceipt]', N'ReceiptMode') is null
    alter table dbo.[Pureceipt] add ReceiptMode varchar(50) null

go
if col_length(N'dbo.[Pureceipt]', N'Purchase_ID') is null
    alter table dbo.[Pureceipt] add Purchase_ID varchar(20) null
