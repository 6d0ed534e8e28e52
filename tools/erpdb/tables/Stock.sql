-- The stock ledger of the warehouses; StockCode is the zone prefix (3 characters and X) and an
-- eleven-digit serial.
if object_id(N'dbo.[Stock]', N'U') is null
create table dbo.[Stock] (
    StockCode varchar(15) not null primary key
)
