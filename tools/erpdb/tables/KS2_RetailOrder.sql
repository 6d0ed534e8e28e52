if object_id(N'dbo.[KS2_RetailOrder]', N'U') is null
create table dbo.[KS2_RetailOrder] (
    RetailOrderID varchar(50) not null primary key,
    Customer_ID varchar(50) null,
    SaleTypeID int null
)
