-- Shop stock closings.
if object_id(N'dbo.[HCStock]', N'U') is null
create table dbo.[HCStock] (
    Customer_ID varchar(50) not null,
    StockDate datetime not null,
    primary key (Customer_ID, StockDate)
)
