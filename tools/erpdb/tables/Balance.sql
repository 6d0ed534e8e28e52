-- Stock gain/loss bills: Type 1 of a warehouse, 2 of a shop.
if object_id(N'dbo.[Balance]', N'U') is null
create table dbo.[Balance] (
    BalanceID varchar(20) not null primary key,
    Warehouse_No varchar(50) null,
    Customer_ID varchar(50) null,
    Balance_Date datetime null,
    [Type] int null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    Input_Date datetime null,
    Modi_Operator varchar(50) null,
    Modi_OperatorTime datetime null,
    Modi_Date datetime null,
    Posted bit null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null
)
go
-- The hand-written number of a gain/loss bill (the stock card shows it).
if col_length(N'dbo.[Balance]', N'Manual_ID') is null
    alter table dbo.[Balance] add Manual_ID varchar(50) null
