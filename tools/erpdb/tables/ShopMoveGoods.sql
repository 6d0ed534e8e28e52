if object_id(N'dbo.[ShopMoveGoods]', N'U') is null
create table dbo.[ShopMoveGoods] (
    ShopMoveGoodsID varchar(30) not null primary key,
    ShopMoveID varchar(20) not null,
    Goods_No varchar(50) null,
    BalancePrice decimal(18, 2) null,
    InPrice decimal(18, 2) null,
    Quantity int null
)
