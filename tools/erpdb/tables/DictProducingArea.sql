if object_id(N'dbo.[DictProducingArea]', N'U') is null
create table dbo.[DictProducingArea] (
    [ProducingArea] varchar(50) not null primary key
)
