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
go
-- The time of the sale and the hand-written number.
if col_length(N'dbo.[Check]', N'CheckTime') is null
    alter table dbo.[Check] add CheckTime datetime null
go
if col_length(N'dbo.[Check]', N'manual_id') is null
    alter table dbo.[Check] add manual_id varchar(50) null
go
-- Who entered the sale and when, its last change and its ERP class.
if col_length(N'dbo.[Check]', N'Operator') is null
    alter table dbo.[Check] add Operator varchar(50) null
go
if col_length(N'dbo.[Check]', N'Input_Date') is null
    alter table dbo.[Check] add Input_Date datetime null
go
if col_length(N'dbo.[Check]', N'Modi_Date') is null
    alter table dbo.[Check] add Modi_Date datetime null
go
if col_length(N'dbo.[Check]', N'ClassName') is null
    alter table dbo.[Check] add ClassName varchar(20) null
go
-- The shift (class) the sale was made in.
if col_length(N'dbo.[Check]', N'class') is null
    alter table dbo.[Check] add class varchar(20) null
