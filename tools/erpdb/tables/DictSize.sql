if object_id(N'dbo.[DictSize]', N'U') is null
create table dbo.[DictSize] (
    Size_Class varchar(50) not null,
    Size varchar(50) not null,
    FieldName varchar(10) not null,
    DisplayIndex int null,
    primary key (Size_Class, Size)
)
