if object_id(N'dbo.[PdStockGoods]', N'U') is null
create table dbo.[PdStockGoods] (
    PdStockGoodsID varchar(30) not null primary key,
    PdStockID varchar(20) not null,
    Goods_No varchar(50) null,
    Quantity int null,
    Explain varchar(1000) null
)
