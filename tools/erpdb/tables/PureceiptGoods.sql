if object_id(N'dbo.[PureceiptGoods]', N'U') is null
create table dbo.[PureceiptGoods] (
    PureceiptGoodsID varchar(30) not null primary key,
    PureceiptID varchar(20) not null,
    Goods_No varchar(50) null,
    UnitPrice decimal(18, 2) null,
    Quantity int null,
    BalancePrice decimal(18, 2) null,
    Discount decimal(18, 4) null,
    Explain varchar(1000) null
)
