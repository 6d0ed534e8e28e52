if object_id(N'dbo.[PdStock]', N'U') is null
create table dbo.[PdStock] (
    PdStockID varchar(20) not null primary key,
    Warehouse_No varchar(50) null,
    Customer_ID varchar(50) null,
    PdStock_Date datetime null,
    [Type] int null,
    Posted bit null
)
