if object_id(N'dbo.[PurchaseGoods]', N'U') is null
create table dbo.[PurchaseGoods] (
    PurchaseGoodsID varchar(30) not null primary key,
    Purchase_ID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    Price decimal(18, 2) null,
    Discount decimal(18, 4) null,
    Explain varchar(1000) null,
    deliver_date datetime null
)
