if object_id(N'dbo.[DictGroup]', N'U') is null
create table dbo.[DictGroup] (
    [Group] varchar(50) not null primary key
)
go
