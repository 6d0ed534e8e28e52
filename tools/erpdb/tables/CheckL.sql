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
-- The time of the sale, the VIP card it was made with and the hand-written number.
if col_length(N'dbo.[CheckL]', N'CheckTime') is null
    alter table dbo.[CheckL] add CheckTime datetime null
go
if col_length(N'dbo.[CheckL]', N'Vip_Card') is null
    alter table dbo.[CheckL] add Vip_Card varchar(50) null
go
if col_length(N'dbo.[CheckL]', N'manual_id') is null
    alter table dbo.[CheckL] add manual_id varchar(50) null
