-- One barcode per goods, colour and size; Long is the length dimension of the ERP ("0" without one).
if object_id(N'dbo.[Barcode]', N'U') is null
create table dbo.[Barcode] (
    Barcode varchar(50) not null primary key,
    Goods_No varchar(50) not null,
    ColorID varchar(20) not null,
    Size varchar(20) not null,
    [Long] varchar(20) null
)
