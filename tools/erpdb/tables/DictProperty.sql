if object_id(N'dbo.[DictProperty]', N'U') is null
create table dbo.[DictProperty] (
    [Property] varchar(50) not null primary key
)
