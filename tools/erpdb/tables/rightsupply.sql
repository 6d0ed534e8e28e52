-- The suppliers each operator may see; Supply_No 全部 grants every supplier.
if object_id(N'dbo.[rightsupply]', N'U') is null
create table dbo.[rightsupply] (
    UserNo varchar(50) not null,
    Supply_No varchar(50) not null,
    primary key (UserNo, Supply_No)
)
