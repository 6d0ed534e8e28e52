-- The size types (号型) by size: a type is listed once however many rows hold it.
if object_id(N'dbo.[DictSizeType]', N'U') is null
create table dbo.[DictSizeType] (
    sizetypeid varchar(50) null,
    [size] varchar(20) null
)
