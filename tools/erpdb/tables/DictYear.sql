if object_id(N'dbo.[DictYear]', N'U') is null
create table dbo.[DictYear] (
    [Year] varchar(50) not null primary key,
    YearCode varchar(20) null
)
