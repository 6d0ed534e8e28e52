-- Lengths of a goods; '0' is "no length".
if object_id(N'dbo.[GoodsLong]', N'U') is null
create table dbo.[GoodsLong] (
    Goods_No varchar(50) not null,
    [long] varchar(20) not null,
    primary key (Goods_No, [long])
)
