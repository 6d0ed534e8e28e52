-- The ERP's pictures of goods (ColorID empty) and of goods colours; ID is made by newid().
if object_id(N'dbo.[GoodsPicture]', N'U') is null
create table dbo.[GoodsPicture] (
    ID uniqueidentifier not null default (newid()) primary key,
    Goods_No varchar(50) not null,
    ColorID varchar(50) null default (''),
    filepath varchar(300) null,
    fileName varchar(200) null,
    Description varchar(200) null,
    OrderIndex int null,
    SourceFileName varchar(200) null
)
