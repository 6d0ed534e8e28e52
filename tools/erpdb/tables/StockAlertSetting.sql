-- Stock limits per place, goods and colour: [type] Customer (ChannelID a shop's Customer_ID) or
-- Warehouse (ChannelID a Warehouse_No). A limit left NULL is not set.
if object_id(N'dbo.[StockAlertSetting]', N'U') is null
create table dbo.[StockAlertSetting] (
    StockAlertSettingID int identity(1, 1) not null primary key,
    [type] varchar(20) not null,
    ChannelID varchar(50) not null,
    goods_no varchar(50) not null,
    colorid varchar(20) not null,
    LowerLimit int null,
    UpperLimit int null
)
