-- Quantity-break prices: a goods line whose quantity lies in [LowerLimit, UpperLimit) takes
-- DiscountPrice; UpperLimit 0 has no upper bound.
if object_id(N'dbo.[PriceByQuantitySetting]', N'U') is null
create table dbo.[PriceByQuantitySetting] (
    ID int identity(1, 1) not null primary key,
    Goods_No varchar(50) not null,
    LowerLimit int not null default (0),
    UpperLimit int not null default (0),
    DiscountPrice decimal(18, 2) null
)
