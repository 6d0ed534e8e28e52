if object_id(N'dbo.[AccountingList]', N'U') is null
create table dbo.[AccountingList] (
    AccountingID uniqueidentifier not null,
    Goods_No varchar(50) null,
    Price decimal(18, 2) null,
    Quantity int null,
    Amount decimal(18, 2) null
)
