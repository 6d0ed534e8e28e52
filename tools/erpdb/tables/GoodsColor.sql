-- The colours a goods comes in.
if object_id(N'dbo.[GoodsColor]', N'U') is null
create table dbo.[GoodsColor] (
    Goods_No varchar(50) not null,
    ColorID varchar(20) not null,
    primary key (Goods_No, ColorID)
)
