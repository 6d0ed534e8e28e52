if object_id(N'dbo.[BalanceGoods]', N'U') is null
create table dbo.[BalanceGoods] (
    BalanceGoodsID varchar(30) not null primary key,
    BalanceID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    UnitPrice decimal(18, 2) null,
    remark varchar(1000) null,
    Grade varchar(20) null
)
