if object_id(N'dbo.[DictSort]', N'U') is null
create table dbo.[DictSort] (
    [Sort] varchar(50) not null primary key
)
go
