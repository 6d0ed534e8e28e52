-- The days a shop has closed: one row per shop and day.
if object_id(N'dbo.[PosDayBalance]', N'U') is null
create table dbo.[PosDayBalance] (
    Customer_ID varchar(50) not null,
    BalanceDate datetime not null,
    Input_Date datetime null
)
