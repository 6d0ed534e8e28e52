if object_id(N'dbo.[Delivery]', N'U') is null
create table dbo.[Delivery] (
    DeliveryID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    ToWarehouse_No varchar(50) null,
    Delivery_Date datetime null,
    [Type] int null,
    Posted bit null,
    [Mode] varchar(20) null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null,
    RetailOrderID varchar(50) null
)
go
if col_length(N'dbo.[Delivery]', N'Input_Date') is null
    alter table dbo.[Delivery] add Input_Date datetime null
go
if col_length(N'dbo.[Delivery]', N'Saleman') is null
    alter table dbo.[Delivery] add Saleman varchar(50) null
go
if col_length(N'dbo.[Delivery]', N'OrderID') is null
    alter table dbo.[Delivery] add OrderID varchar(20) null
go
if col_length(N'dbo.[Delivery]', N'SortingID') is null
    alter table dbo.[Delivery] add SortingID varchar(20) null
go
if col_length(N'dbo.[Delivery]', N'FreightMode') is null
    alter table dbo.[Delivery] add FreightMode varchar(50) null
go
if col_length(N'dbo.[Delivery]', N'Manual_ID') is null
    alter table dbo.[Delivery] add Manual_ID varchar(100) null

go
if col_length(N'dbo.[Delivery]', N'ApplyOutId') is null
    alter table dbo.[Delivery] add ApplyOutId varchar(20) null

go
if col_length(N'dbo.[Delivery]', N'LoadInMode') is null
    alter table dbo.[Delivery] add LoadInMode varchar(20) null

go
if col_length(N'dbo.[Delivery]', N'Flag') is null
    alter table dbo.[Delivery] add Flag int null
