if object_id(N'dbo.[ShopTinGoods]', N'U') is null
create table dbo.[ShopTinGoods] (
    ShopTinGoodsID varchar(30) not null primary key,
    ShopTinID varchar(20) not null,
    Goods_No varchar(50) null,
    UnitPrice decimal(18, 2) null,
    Quantity int null,
    Explain varchar(1000) null,
    BalancePrice decimal(18, 2) null,
    Grade varchar(20) null
)

go
if col_length(N'dbo.[ShopTinGoods]', N'Discount') is null
    alter table dbo.[ShopTinGoods] add Discount decimal(18, 4) null
