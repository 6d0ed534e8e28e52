if object_id(N'dbo.[DictCategory]', N'U') is null
create table dbo.[DictCategory] (
    Category varchar(50) not null primary key,
    CategoryCode varchar(20) null
)
