-- The quantities a shop actually received on a receipt, row for row beside ShopTinGoods; the
-- shop's stock is written from them.
if object_id(N'dbo.[ShopTinSSGoods]', N'U') is null
create table dbo.[ShopTinSSGoods] (
    ShopTinSSGoodsID varchar(30) not null primary key,
    ShopTinID varchar(20) not null,
    Goods_No varchar(50) null,
    UnitPrice decimal(18, 2) null,
    Quantity int null,
    Explain varchar(1000) null,
    BalancePrice decimal(18, 2) null
)

go
if col_length(N'dbo.[ShopTinSSGoods]', N'Discount') is null
    alter table dbo.[ShopTinSSGoods] add Discount decimal(18, 4) null
