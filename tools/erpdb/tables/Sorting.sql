if object_id(N'dbo.[Sorting]', N'U') is null
create table dbo.[Sorting] (
    SortingID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    Sorting_Date datetime null,
    Posted bit null,
    [Type] varchar(20) null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null
)
go
if col_length(N'dbo.[Sorting]', N'OrderID') is null
    alter table dbo.[Sorting] add OrderID varchar(20) null
go
if col_length(N'dbo.[Sorting]', N'Saleman') is null
    alter table dbo.[Sorting] add Saleman varchar(50) null
go
if col_length(N'dbo.[Sorting]', N'FreightMode') is null
    alter table dbo.[Sorting] add FreightMode varchar(50) null
go
if col_length(N'dbo.[Sorting]', N'flag') is null
    alter table dbo.[Sorting] add flag int null
go
if col_length(N'dbo.[Sorting]', N'Manual_ID') is null
    alter table dbo.[Sorting] add Manual_ID varchar(100) null

go
if col_length(N'dbo.[Sorting]', N'AddressID') is null
    alter table dbo.[Sorting] add AddressID varchar(50) null
go
if col_length(N'dbo.[Sorting]', N'Input_Date') is null
    alter table dbo.[Sorting] add Input_Date datetime null
