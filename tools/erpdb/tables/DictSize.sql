-- The sizes of each size class; FieldName is the size column ("S1" ...) the size fills on bill rows.
if object_id(N'dbo.[DictSize]', N'U') is null
create table dbo.[DictSize] (
    Size_Class varchar(50) not null,
    Size varchar(20) not null,
    DisplayIndex int null,
    FieldName varchar(10) null,
    primary key (Size_Class, Size)
)
