if object_id(N'dbo.[DeliveryGoods]', N'U') is null
create table dbo.[DeliveryGoods] (
    DeliveryGoodsID varchar(30) not null primary key,
    DeliveryID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    UnitPrice decimal(18, 2) null,
    BalancePrice decimal(18, 2) null,
    Discount decimal(18, 4) null,
    DiscountPrice decimal(18, 2) null,
    Explain varchar(1000) null
)

go
if col_length(N'dbo.[DeliveryGoods]', N'LoadInPrice') is null
    alter table dbo.[DeliveryGoods] add LoadInPrice decimal(18, 2) null
