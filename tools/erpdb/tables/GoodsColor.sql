-- The colours a goods is made in; the picture sync looks for a file per goods and colour.
if object_id(N'dbo.[GoodsColor]', N'U') is null
create table dbo.[GoodsColor] (
    Goods_No varchar(50) not null,
    ColorID varchar(50) not null,
    constraint PK_GoodsColor primary key (Goods_No, ColorID)
)
