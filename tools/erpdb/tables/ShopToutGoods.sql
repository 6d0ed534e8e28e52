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

go
if col_length(N'dbo.[ShopToutGoods]', N'UnitPrice') is null
    alter table dbo.[ShopToutGoods] add UnitPrice decimal(18, 2) null
go
if col_length(N'dbo.[ShopToutGoods]', N'Discount') is null
    alter table dbo.[ShopToutGoods] add Discount decimal(18, 4) null
go
if col_length(N'dbo.[ShopToutGoods]', N'Explain') is null
    alter table dbo.[ShopToutGoods] add Explain varchar(1000) null
