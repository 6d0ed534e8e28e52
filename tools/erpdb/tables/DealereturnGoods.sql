if object_id(N'dbo.[DealereturnGoods]', N'U') is null
create table dbo.[DealereturnGoods] (
    DealereturnGoodsID varchar(30) not null primary key,
    DealereturnID varchar(20) not null,
    Goods_No varchar(50) null,
    UnitPrice decimal(18, 2) null,
    Quantity int null,
    Explain varchar(1000) null
)
go
if col_length(N'dbo.[DealereturnGoods]', N'BalancePrice') is null
    alter table dbo.[DealereturnGoods] add BalancePrice decimal(18, 2) null
