if object_id(N'dbo.[DictPattern]', N'U') is null
create table dbo.[DictPattern] (
    Pattern varchar(50) not null primary key,
    PatternCode varchar(20) null
)
