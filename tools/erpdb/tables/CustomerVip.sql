if object_id(N'dbo.[CustomerVip]', N'U') is null
create table dbo.[CustomerVip] (
    VipID varchar(50) not null primary key,
    Customer_ID varchar(50) null,
    VipName varchar(100) null
)
