if object_id(N'dbo.[DictSafeCategory]', N'U') is null
create table dbo.[DictSafeCategory] (
    [SafeCategory] varchar(50) not null primary key
)
