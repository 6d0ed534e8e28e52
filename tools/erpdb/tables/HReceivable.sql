if object_id(N'dbo.[HReceivable]', N'U') is null
create table dbo.[HReceivable] (
    Customer_ID varchar(50) not null,
    SaveDate datetime not null,
    Amount decimal(18, 2) null,
    primary key (Customer_ID, SaveDate)
)
