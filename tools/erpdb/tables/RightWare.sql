-- The warehouses an ERP operator may use; the warehouse number 全部 grants every warehouse.
if object_id(N'dbo.RightWare', N'U') is null
create table dbo.RightWare (
    UserNo varchar(50) not null,
    Warehouse_No varchar(50) not null,
    primary key (UserNo, Warehouse_No)
)
