-- The stock ledger of the warehouses: movement rows, never updated; StockCode is the zone prefix
-- (3 characters and X) and an eleven-digit serial.
if object_id(N'dbo.[Stock]', N'U') is null
create table dbo.[Stock] (
    StockCode varchar(15) not null primary key,
    Warehouse_No varchar(50) null,
    Goods_No varchar(50) null,
    Quantity int null
)
