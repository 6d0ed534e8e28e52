if object_id(N'dbo.[DictXingzhi]', N'U') is null
create table dbo.[DictXingzhi] (
    [Xingzhi] varchar(50) not null primary key
)
