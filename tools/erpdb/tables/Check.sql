if object_id(N'dbo.[Check]', N'U') is null
create table dbo.[Check] (
    CheckID varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    CheckDate datetime null,
    RetailOrderID varchar(50) null,
    Posted bit null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null,
    SaleFlow int null
)
go
-- The member card of a retail bill (the views over both retail tables need it in both).
if col_length(N'dbo.[Check]', N'vip_card') is null
    alter table dbo.[Check] add vip_card varchar(50) null
go
if col_length(N'dbo.[Check]', N'BuisnessManID') is null
    alter table dbo.[Check] add BuisnessManID varchar(50) null
go
if col_length(N'dbo.[Check]', N'Remark') is null
    alter table dbo.[Check] add Remark varchar(500) null
