if object_id(N'dbo.[DictSex]', N'U') is null
create table dbo.[DictSex] (
    Sex varchar(50) not null primary key,
    SexCode varchar(20) null
)
