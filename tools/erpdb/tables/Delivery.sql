if object_id(N'dbo.[Delivery]', N'U') is null
create table dbo.[Delivery] (
    DeliveryID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    ToWarehouse_No varchar(50) null,
    Delivery_Date datetime null,
    [Type] int null,
    Posted bit null,
    [Mode] varchar(20) null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null,
    RetailOrderID varchar(50) null
)
