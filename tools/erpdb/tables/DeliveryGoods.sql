if object_id(N'dbo.[DeliveryGoods]', N'U') is null
create table dbo.[DeliveryGoods] (
    DeliveryGoodsID varchar(30) not null primary key,
    DeliveryID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    UnitPrice decimal(18, 2) null,
    Explain varchar(200) null
)
