-- Warehouse stock closings.
if object_id(N'dbo.[HStock]', N'U') is null
create table dbo.[HStock] (
    Warehouse_No varchar(50) not null,
    StockDate datetime not null,
    primary key (Warehouse_No, StockDate)
)
