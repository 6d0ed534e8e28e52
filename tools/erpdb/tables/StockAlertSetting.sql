-- The stock limits of a shop (type "Customer", ChannelID its customer id) or a warehouse (type
-- "Warehouse", ChannelID its number) per goods and colour.
if object_id(N'dbo.[StockAlertSetting]', N'U') is null
create table dbo.[StockAlertSetting] (
    ID int identity(1, 1) not null primary key,
    ChannelID varchar(50) not null,
    [type] varchar(20) not null,
    goods_no varchar(50) not null,
    colorid varchar(20) not null,
    LowerLimit int null,
    UpperLimit int null
)
