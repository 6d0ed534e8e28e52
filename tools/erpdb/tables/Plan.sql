-- The planned (machining) cost of each goods.
if object_id(N'dbo.[Plan]', N'U') is null
create table dbo.[Plan] (
    Goods_No varchar(50) not null primary key,
    MachiningPrice decimal(18, 2) null
)
