if object_id(N'dbo.[Renotice]', N'U') is null
create table dbo.[Renotice] (
    RenoticeID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    Renotice_Date datetime null,
    Posted bit null
)

go
if col_length(N'dbo.[Renotice]', N'OrderID') is null
    alter table dbo.[Renotice] add OrderID varchar(20) null
go
if col_length(N'dbo.[Renotice]', N'ReturnType') is null
    alter table dbo.[Renotice] add ReturnType varchar(20) null
go
if col_length(N'dbo.[Renotice]', N'PriceType') is null
    alter table dbo.[Renotice] add PriceType varchar(20) null
go
if col_length(N'dbo.[Renotice]', N'Remark') is null
    alter table dbo.[Renotice] add Remark varchar(500) null
go
if col_length(N'dbo.[Renotice]', N'Esti_Date') is null
    alter table dbo.[Renotice] add Esti_Date datetime null
go
if col_length(N'dbo.[Renotice]', N'Operator') is null
    alter table dbo.[Renotice] add Operator varchar(50) null
go
if col_length(N'dbo.[Renotice]', N'Input_Date') is null
    alter table dbo.[Renotice] add Input_Date datetime null
go
if col_length(N'dbo.[Renotice]', N'Remark') is null
    alter table dbo.[Renotice] add Remark varchar(500) null
go
if col_length(N'dbo.[Renotice]', N'ReturnType') is null
    alter table dbo.[Renotice] add ReturnType varchar(20) null
go
if col_length(N'dbo.[Renotice]', N'PriceType') is null
    alter table dbo.[Renotice] add PriceType varchar(20) null
go
if col_length(N'dbo.[Renotice]', N'ReturnMode') is null
    alter table dbo.[Renotice] add ReturnMode varchar(50) null
go
if col_length(N'dbo.[Renotice]', N'PostedDate') is null
    alter table dbo.[Renotice] add PostedDate datetime null
go
if col_length(N'dbo.[Renotice]', N'PostUser') is null
    alter table dbo.[Renotice] add PostUser varchar(50) null
