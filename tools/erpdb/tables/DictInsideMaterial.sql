if object_id(N'dbo.[DictInsideMaterial]', N'U') is null
create table dbo.[DictInsideMaterial] (
    [InsideMaterial] varchar(50) not null primary key
)
