-- The 区域 of the ERP dictionary: the name is the entry; records that use one store the name.
if object_id(N'dbo.[DictRegion]', N'U') is null
create table dbo.[DictRegion] (
    Region varchar(50) not null primary key
)
