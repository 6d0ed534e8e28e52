if object_id(N'dbo.[ShopToutGoods]', N'U') is null
create table dbo.[ShopToutGoods] (
    ShopToutGoodsID varchar(30) not null primary key,
    ShopToutID varchar(20) not null,
    Goods_No varchar(50) null,
    Grade varchar(20) null,
    BalancePrice decimal(18, 2) null,
    InPrice decimal(18, 2) null,
    Quantity int null
)
