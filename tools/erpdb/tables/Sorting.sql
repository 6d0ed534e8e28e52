if object_id(N'dbo.[Sorting]', N'U') is null
create table dbo.[Sorting] (
    SortingID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    Sorting_Date datetime null,
    Posted bit null,
    [Type] varchar(20) null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null
)
