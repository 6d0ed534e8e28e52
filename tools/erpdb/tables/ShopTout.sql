if object_id(N'dbo.[ShopTout]', N'U') is null
create table dbo.[ShopTout] (
    ShopToutID varchar(20) not null primary key,
    ToutShop varchar(50) null,
    TinShop varchar(50) null,
    Tout_Date datetime null,
    Posted bit null
)

go
if col_length(N'dbo.[ShopTout]', N'ShopApplyoutID') is null
    alter table dbo.[ShopTout] add ShopApplyoutID varchar(20) null
go
if col_length(N'dbo.[ShopTout]', N'LoadInMode') is null
    alter table dbo.[ShopTout] add LoadInMode varchar(20) null
go
if col_length(N'dbo.[ShopTout]', N'LoadOutMode') is null
    alter table dbo.[ShopTout] add LoadOutMode varchar(20) null
go
if col_length(N'dbo.[ShopTout]', N'Remark') is null
    alter table dbo.[ShopTout] add Remark varchar(500) null
go
if col_length(N'dbo.[ShopTout]', N'Operator') is null
    alter table dbo.[ShopTout] add Operator varchar(50) null
go
if col_length(N'dbo.[ShopTout]', N'Input_Date') is null
    alter table dbo.[ShopTout] add Input_Date datetime null
go
if col_length(N'dbo.[ShopTout]', N'PostedDate') is null
    alter table dbo.[ShopTout] add PostedDate datetime null
go
if col_length(N'dbo.[ShopTout]', N'PostedTime') is null
    alter table dbo.[ShopTout] add PostedTime datetime null
go
if col_length(N'dbo.[ShopTout]', N'PostUser') is null
    alter table dbo.[ShopTout] add PostUser varchar(50) null
go
if col_length(N'dbo.[ShopTout]', N'Flag') is null
    alter table dbo.[ShopTout] add Flag int null
go
if col_length(N'dbo.[ShopTout]', N'BuisnessManID') is null
    alter table dbo.[ShopTout] add BuisnessManID varchar(50) null
go
-- A new transfer-out has not been taken in: Flag 0 until a transfer-in names it.
if not exists (select 1 from sys.default_constraints where parent_object_id = object_id(N'dbo.[ShopTout]')
               and col_name(parent_object_id, parent_column_id) = N'Flag')
    alter table dbo.[ShopTout] add constraint DF_ShopTout_Flag default 0 for Flag
