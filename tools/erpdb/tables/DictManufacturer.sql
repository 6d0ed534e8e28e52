if object_id(N'dbo.[DictManufacturer]', N'U') is null
create table dbo.[DictManufacturer] (
    [Manufacturer] varchar(50) not null primary key
)
