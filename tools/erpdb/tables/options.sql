if object_id(N'dbo.[options]', N'U') is null
create table dbo.[options] (
    [name] varchar(50) not null primary key,
    [data] varchar(500) null
)
