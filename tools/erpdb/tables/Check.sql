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
-- The time of the sale, the VIP card it was made with and the hand-written number.
if col_length(N'dbo.[Check]', N'CheckTime') is null
    alter table dbo.[Check] add CheckTime datetime null
go
if col_length(N'dbo.[Check]', N'Vip_Card') is null
    alter table dbo.[Check] add Vip_Card varchar(50) null
go
if col_length(N'dbo.[Check]', N'manual_id') is null
    alter table dbo.[Check] add manual_id varchar(50) null
