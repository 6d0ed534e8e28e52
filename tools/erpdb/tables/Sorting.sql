if object_id(N'dbo.[Sorting]', N'U') is null
create table dbo.[Sorting] (
    SortingID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    Sorting_Date datetime null,
    Posted bit null,
    Remark varchar(500) null
)
