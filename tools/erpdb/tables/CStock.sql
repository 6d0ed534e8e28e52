-- The stock ledger of the shops; codes as in Stock.
if object_id(N'dbo.[CStock]', N'U') is null
create table dbo.[CStock] (
    StockCode varchar(15) not null primary key
)
