-- The stock ledger of the shops (ERP customers); codes as in Stock.
if object_id(N'dbo.[CStock]', N'U') is null
create table dbo.[CStock] (
    StockCode varchar(15) not null primary key,
    Customer_ID varchar(50) null,
    Goods_No varchar(50) null,
    Quantity int null
)
