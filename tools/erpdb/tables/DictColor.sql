if object_id(N'dbo.[DictColor]', N'U') is null
create table dbo.[DictColor] (
    ColorID varchar(20) not null primary key,
    Color varchar(50) null
)
