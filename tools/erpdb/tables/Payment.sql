if object_id(N'dbo.[Payment]', N'U') is null
create table dbo.[Payment] (
    Payment_No varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Received_Date datetime null,
    Payment varchar(50) null,
    Amount decimal(18, 2) null,
    DeliveryID varchar(20) null,
    Posted bit null
)

go
-- The distribution bill a receipt or fee row was made from.
if col_length(N'dbo.[Payment]', N'SortingID') is null
    alter table dbo.[Payment] add SortingID varchar(20) null
