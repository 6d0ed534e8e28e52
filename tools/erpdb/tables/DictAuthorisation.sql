if object_id(N'dbo.[DictAuthorisation]', N'U') is null
create table dbo.[DictAuthorisation] (
    [Authorisation] varchar(50) not null primary key
)
