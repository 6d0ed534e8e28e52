if object_id(N'dbo.[AccountingList]', N'U') is null
create table dbo.[AccountingList] (
    AccountingID varchar(30) not null,
    Amount decimal(18, 2) null
)
