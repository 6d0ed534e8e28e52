if object_id(N'dbo.[DictItem]', N'U') is null
create table dbo.[DictItem] (
    Item varchar(50) not null primary key,
    ItemCode varchar(20) null
)
