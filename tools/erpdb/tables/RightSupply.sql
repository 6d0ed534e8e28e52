-- The suppliers an ERP operator may see; the supplier 全部 grants every supplier.
if object_id(N'dbo.RightSupply', N'U') is null
create table dbo.RightSupply (
    UserNo varchar(50) not null,
    Supply_No varchar(50) not null,
    primary key (UserNo, Supply_No)
)
