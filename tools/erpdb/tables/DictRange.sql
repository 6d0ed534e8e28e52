if object_id(N'dbo.[DictRange]', N'U') is null
create table dbo.[DictRange] (
    [Range] varchar(50) not null primary key,
    RangeCode varchar(20) null
)
