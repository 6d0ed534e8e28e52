if object_id(N'dbo.[Orders]', N'U') is null
create table dbo.[Orders] (
    OrderID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Order_Date datetime null,
    Posted bit null
)
go
if col_length(N'dbo.[Orders]', N'Operator') is null
    alter table dbo.[Orders] add Operator varchar(50) null

go
if col_length(N'dbo.[Orders]', N'Remark') is null
    alter table dbo.[Orders] add Remark varchar(500) null
go
if col_length(N'dbo.[Orders]', N'Type') is null
    alter table dbo.[Orders] add [Type] varchar(20) null
go
if col_length(N'dbo.[Orders]', N'Input_Date') is null
    alter table dbo.[Orders] add Input_Date datetime null
go
if col_length(N'dbo.[Orders]', N'Saleman') is null
    alter table dbo.[Orders] add Saleman varchar(50) null
go
if col_length(N'dbo.[Orders]', N'Mode') is null
    alter table dbo.[Orders] add [Mode] varchar(20) null
go
if col_length(N'dbo.[Orders]', N'PostedDate') is null
    alter table dbo.[Orders] add PostedDate datetime null
go
if col_length(N'dbo.[Orders]', N'PostUser') is null
    alter table dbo.[Orders] add PostUser varchar(50) null
go
if col_length(N'dbo.[Orders]', N'Flag') is null
    alter table dbo.[Orders] add Flag int null
go
if col_length(N'dbo.[Orders]', N'Manual_ID') is null
    alter table dbo.[Orders] add Manual_ID varchar(100) null
