if object_id(N'dbo.[ShopTout]', N'U') is null
create table dbo.[ShopTout] (
    ShopToutID varchar(20) not null primary key,
    ToutShop varchar(50) null,
    TinShop varchar(50) null,
    Tout_Date datetime null,
    Posted bit null
)
