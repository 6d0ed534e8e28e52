if object_id(N'dbo.[SubScriptionCf]', N'U') is null
create table dbo.[SubScriptionCf] (
    SubScriptionCfID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    SubScriptionCf_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
