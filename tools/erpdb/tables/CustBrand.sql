-- The brands a customer trades; a customer without a row trades every brand.
if object_id(N'dbo.CustBrand', N'U') is null
create table dbo.CustBrand (
    Customer_ID varchar(50) not null,
    Brand varchar(50) not null,
    primary key (Customer_ID, Brand)
)
