-- The ERP's pictures of goods (ColorID empty) and of goods colours.
if object_id(N'dbo.[GoodsPicture]', N'U') is null
create table dbo.[GoodsPicture] (
    ID int identity(1, 1) not null primary key,
    Goods_No varchar(50) not null,
    ColorID varchar(50) not null default (''),
    filepath varchar(300) null,
    fileName varchar(200) null,
    Description varchar(200) null,
    OrderIndex int null,
    SourceFileName varchar(200) null
)
