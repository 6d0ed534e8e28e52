if object_id(N'dbo.[DictUnit]', N'U') is null
create table dbo.[DictUnit] (
    [Unit] varchar(50) not null primary key
)
