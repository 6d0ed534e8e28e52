if object_id(N'dbo.[Orders]', N'U') is null
create table dbo.[Orders] (
    OrderID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Order_Date datetime null,
    Posted bit null
)
go
if col_length(N'dbo.[Orders]', N'Operator') is null
    alter table dbo.[Orders] add Operator varchar(50) null
