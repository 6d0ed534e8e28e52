-- The brands an ERP operator may see; the brand "全部" stands for every brand.
if object_id(N'dbo.[RightBrand]', N'U') is null
create table dbo.[RightBrand] (
    UserNo varchar(50) not null,
    Brand varchar(50) not null,
    primary key (UserNo, Brand)
)
