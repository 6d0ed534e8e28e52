-- The sizes of each size class (Goods.Size_Class) in DisplayIndex order, and the size column
-- S1..Sn of the bill and stock detail tables that holds each.
if object_id(N'dbo.[DictSize]', N'U') is null
create table dbo.[DictSize] (
    Size_Class varchar(50) not null,
    [size] varchar(20) not null,
    FieldName varchar(10) not null,
    DisplayIndex int null,
    Posted bit null,
    primary key (Size_Class, [size])
)
