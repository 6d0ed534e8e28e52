if object_id(N'dbo.[CheckL]', N'U') is null
create table dbo.[CheckL] (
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
if col_length(N'dbo.[CheckL]', N'vip_card') is null
    alter table dbo.[CheckL] add vip_card varchar(50) null
go
if col_length(N'dbo.[CheckL]', N'BuisnessManID') is null
    alter table dbo.[CheckL] add BuisnessManID varchar(50) null
go
if col_length(N'dbo.[CheckL]', N'Remark') is null
    alter table dbo.[CheckL] add Remark varchar(500) null
go
-- The time of the sale and the hand-written number.
if col_length(N'dbo.[CheckL]', N'CheckTime') is null
    alter table dbo.[CheckL] add CheckTime datetime null
go
if col_length(N'dbo.[CheckL]', N'manual_id') is null
    alter table dbo.[CheckL] add manual_id varchar(50) null
go
-- Who entered the sale and when, its last change and its ERP class.
if col_length(N'dbo.[CheckL]', N'Operator') is null
    alter table dbo.[CheckL] add Operator varchar(50) null
go
if col_length(N'dbo.[CheckL]', N'Input_Date') is null
    alter table dbo.[CheckL] add Input_Date datetime null
go
if col_length(N'dbo.[CheckL]', N'Modi_Date') is null
    alter table dbo.[CheckL] add Modi_Date datetime null
go
if col_length(N'dbo.[CheckL]', N'ClassName') is null
    alter table dbo.[CheckL] add ClassName varchar(20) null
go
-- The shift (class) the sale was made in.
if col_length(N'dbo.[CheckL]', N'class') is null
    alter table dbo.[CheckL] add class varchar(20) null
