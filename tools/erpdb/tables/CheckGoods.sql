if object_id(N'dbo.[CheckGoods]', N'U') is null
create table dbo.[CheckGoods] (
    CheckGoodsID varchar(30) not null primary key,
    CheckID varchar(20) not null,
    Goods_No varchar(50) null,
    ColorID varchar(20) null,
    UnitPrice decimal(18, 2) null,
    Quantity int null,
    DiscountPrice decimal(18, 2) null,
    Discount decimal(18, 4) null,
    BusiManID varchar(50) null,
    Explain varchar(1000) null,
    BalancePrice decimal(18, 2) null,
    Status varchar(20) null
)
