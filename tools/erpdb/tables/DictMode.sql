if object_id(N'dbo.[DictMode]', N'U') is null
create table dbo.[DictMode] (
    [Mode] varchar(50) not null primary key
)
go
