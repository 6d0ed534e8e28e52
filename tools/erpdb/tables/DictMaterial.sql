if object_id(N'dbo.[DictMaterial]', N'U') is null
create table dbo.[DictMaterial] (
    [Material] varchar(50) not null primary key
)
