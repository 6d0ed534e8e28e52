if object_id(N'dbo.[Orders]', N'U') is null
create table dbo.[Orders] (
    OrderID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Order_Date datetime null,
    Posted bit null
)
