if object_id(N'dbo.[ShopApplyoutGoods]', N'U') is null
create table dbo.[ShopApplyoutGoods] (
    ShopApplyoutGoodsID varchar(30) not null primary key,
    ShopApplyoutID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    UnitPrice decimal(18, 2) null,
    BalancePrice decimal(18, 2) null,
    Discount decimal(18, 4) null,
    Explain varchar(1000) null
)
