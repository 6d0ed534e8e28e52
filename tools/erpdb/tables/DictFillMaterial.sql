if object_id(N'dbo.[DictFillMaterial]', N'U') is null
create table dbo.[DictFillMaterial] (
    [FillMaterial] varchar(50) not null primary key
)
