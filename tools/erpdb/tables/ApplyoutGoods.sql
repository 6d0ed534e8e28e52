if object_id(N'dbo.[ApplyoutGoods]', N'U') is null
create table dbo.[ApplyoutGoods] (
    ApplyoutGoodsID varchar(30) not null primary key,
    ApplyoutID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    BalancePrice decimal(18, 2) null,
    LoadInPrice decimal(18, 2) null,
    Explain varchar(1000) null
)
