if object_id(N'dbo.[DictNewold]', N'U') is null
create table dbo.[DictNewold] (
    [Newold] varchar(50) not null primary key
)
