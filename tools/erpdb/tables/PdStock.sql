if object_id(N'dbo.[PdStock]', N'U') is null
create table dbo.[PdStock] (
    PdStockID varchar(20) not null primary key,
    Warehouse_No varchar(50) null,
    Customer_ID varchar(50) null,
    PdStock_Date datetime null,
    [Type] int null,
    Posted bit null
)

go
if col_length(N'dbo.[PdStock]', N'Operator') is null
    alter table dbo.[PdStock] add Operator varchar(50) null

go
if col_length(N'dbo.[PdStock]', N'Remark') is null
    alter table dbo.[PdStock] add Remark varchar(500) null

go
if col_length(N'dbo.[PdStock]', N'PdTimes') is null
    alter table dbo.[PdStock] add PdTimes varchar(20) null

go
if col_length(N'dbo.[PdStock]', N'Input_Date') is null
    alter table dbo.[PdStock] add Input_Date datetime null

go
if col_length(N'dbo.[PdStock]', N'PostedDate') is null
    alter table dbo.[PdStock] add PostedDate datetime null

go
if col_length(N'dbo.[PdStock]', N'PostUser') is null
    alter table dbo.[PdStock] add PostUser varchar(50) null

go
if col_length(N'dbo.[PdStock]', N'Modi_Operator') is null
    alter table dbo.[PdStock] add Modi_Operator varchar(50) null

go
if col_length(N'dbo.[PdStock]', N'Modi_OperatorTime') is null
    alter table dbo.[PdStock] add Modi_OperatorTime datetime null

go
if col_length(N'dbo.[PdStock]', N'Modi_Date') is null
    alter table dbo.[PdStock] add Modi_Date datetime null
