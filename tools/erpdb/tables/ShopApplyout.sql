-- Move-out notices between shops (shops are customers): what ToutShop is to send to TinShop.
if object_id(N'dbo.[ShopApplyout]', N'U') is null
create table dbo.[ShopApplyout] (
    ShopApplyoutID varchar(20) not null primary key,
    ToutShop varchar(50) null,
    TinShop varchar(50) null,
    Esti_Date datetime null,
    Posted bit null,
    PostedDate datetime null,
    PostUser varchar(50) null,
    Operator varchar(50) null,
    Input_Date datetime null,
    Remark varchar(500) null,
    OrderID varchar(20) null,
    LoadInMode varchar(20) null,
    LoadOutMode varchar(20) null
)
