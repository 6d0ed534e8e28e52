if object_id(N'dbo.[Renotice]', N'U') is null
create table dbo.[Renotice] (
    RenoticeID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Warehouse_No varchar(50) null,
    Renotice_Date datetime null,
    Posted bit null
)
