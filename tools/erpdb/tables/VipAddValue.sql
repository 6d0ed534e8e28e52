-- VIP top-ups of a shop.
if object_id(N'dbo.[VipAddValue]', N'U') is null
create table dbo.[VipAddValue] (
    VipAddValueID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    VipID varchar(50) null,
    VipAddValue_Date datetime null,
    PayAmount decimal(18, 2) null,
    Posted bit null
)
