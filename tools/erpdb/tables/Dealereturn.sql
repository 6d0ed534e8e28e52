if object_id(N'dbo.[Dealereturn]', N'U') is null
create table dbo.[Dealereturn] (
    DealereturnID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Supply_No varchar(50) null,
    Warehouse_No varchar(50) null,
    Return_Date datetime null,
    [Type] int null,
    Posted bit null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null
)
go
if col_length(N'dbo.[Dealereturn]', N'PriceType') is null
    alter table dbo.[Dealereturn] add PriceType varchar(20) null
go
if col_length(N'dbo.[Dealereturn]', N'Input_Date') is null
    alter table dbo.[Dealereturn] add Input_Date datetime null
go
-- 1: the shop return has been taken up by a warehouse receipt.
if col_length(N'dbo.[Dealereturn]', N'Flag') is null
    alter table dbo.[Dealereturn] add Flag int null
go
-- Who changed the bill last, and when.
if col_length(N'dbo.[Dealereturn]', N'Modi_Operator') is null
    alter table dbo.[Dealereturn] add Modi_Operator varchar(50) null
go
if col_length(N'dbo.[Dealereturn]', N'Modi_OperatorTime') is null
    alter table dbo.[Dealereturn] add Modi_OperatorTime datetime null
go
if col_length(N'dbo.[Dealereturn]', N'Modi_Date') is null
    alter table dbo.[Dealereturn] add Modi_Date datetime null
go
-- The purchase order a shop purchase receipt or return to a supplier fills.
if col_length(N'dbo.[Dealereturn]', N'Purchase_ID') is null
    alter table dbo.[Dealereturn] add Purchase_ID varchar(20) null
