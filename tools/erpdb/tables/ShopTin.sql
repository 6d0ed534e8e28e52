if object_id(N'dbo.[ShopTin]', N'U') is null
create table dbo.[ShopTin] (
    ShopTinID varchar(20) not null primary key,
    ToutShop varchar(50) null,
    TinShop varchar(50) null,
    FmWarehouse_No varchar(50) null,
    Supply_No varchar(50) null,
    Tin_Date datetime null,
    [Type] int null,
    Posted bit null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null,
    ShopToutID varchar(20) null
)
go
if col_length(N'dbo.[ShopTin]', N'Input_Date') is null
    alter table dbo.[ShopTin] add Input_Date datetime null
go
if col_length(N'dbo.[ShopTin]', N'DeliveryID') is null
    alter table dbo.[ShopTin] add DeliveryID varchar(20) null
go
if col_length(N'dbo.[ShopTin]', N'OrderID') is null
    alter table dbo.[ShopTin] add OrderID varchar(20) null
go
-- The customer a shop receipt is booked to.
if col_length(N'dbo.[ShopTin]', N'Customer_ID') is null
    alter table dbo.[ShopTin] add Customer_ID varchar(50) null
go
-- The shop assistant of a shop transfer-in or receive.
if col_length(N'dbo.[ShopTin]', N'BuisnessManID') is null
    alter table dbo.[ShopTin] add BuisnessManID varchar(50) null
go
-- Who changed the bill last, and when.
if col_length(N'dbo.[ShopTin]', N'Modi_Operator') is null
    alter table dbo.[ShopTin] add Modi_Operator varchar(50) null
go
if col_length(N'dbo.[ShopTin]', N'Modi_OperatorTime') is null
    alter table dbo.[ShopTin] add Modi_OperatorTime datetime null
go
if col_length(N'dbo.[ShopTin]', N'Modi_Date') is null
    alter table dbo.[ShopTin] add Modi_Date datetime null
go
-- The purchase order a shop purchase receipt or return to a supplier fills.
if col_length(N'dbo.[ShopTin]', N'Purchase_ID') is null
    alter table dbo.[ShopTin] add Purchase_ID varchar(20) null
