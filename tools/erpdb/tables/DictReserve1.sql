if object_id(N'dbo.[DictReserve1]', N'U') is null
create table dbo.[DictReserve1] (
    [Reserve1] varchar(50) not null primary key
)
