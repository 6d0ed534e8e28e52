if object_id(N'dbo.[DictBrand]', N'U') is null
create table dbo.[DictBrand] (
    Brand varchar(50) not null primary key,
    BrandCode varchar(20) null
)
