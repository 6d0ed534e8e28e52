if object_id(N'dbo.[SubScription]', N'U') is null
create table dbo.[SubScription] (
    SubScriptionID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    SubScription_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
