-- Goods that a customer may not send back.
if object_id(N'dbo.[RGBlacklist]', N'U') is null
create table dbo.[RGBlacklist] (
    goods_no varchar(50) not null,
    Customer_ID varchar(50) not null,
    primary key (goods_no, Customer_ID)
)
