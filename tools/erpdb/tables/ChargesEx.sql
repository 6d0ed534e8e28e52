if object_id(N'dbo.[ChargesEx]', N'U') is null
create table dbo.[ChargesEx] (
    Charge_No varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Charge_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null,
    AddInAccount bit null
)
go
-- The fee item of a shop fee bill.
if col_length(N'dbo.[ChargesEx]', N'Item') is null
    alter table dbo.[ChargesEx] add Item varchar(50) null
go
-- The hand-written number, the remark, who entered and audited the bill and when.
if col_length(N'dbo.[ChargesEx]', N'manual_id') is null
    alter table dbo.[ChargesEx] add manual_id varchar(50) null
go
if col_length(N'dbo.[ChargesEx]', N'Remarks') is null
    alter table dbo.[ChargesEx] add Remarks varchar(500) null
go
if col_length(N'dbo.[ChargesEx]', N'Operator') is null
    alter table dbo.[ChargesEx] add Operator varchar(50) null
go
if col_length(N'dbo.[ChargesEx]', N'Input_Date') is null
    alter table dbo.[ChargesEx] add Input_Date datetime null
go
if col_length(N'dbo.[ChargesEx]', N'PostedDate') is null
    alter table dbo.[ChargesEx] add PostedDate datetime null
go
if col_length(N'dbo.[ChargesEx]', N'PostUser') is null
    alter table dbo.[ChargesEx] add PostUser varchar(50) null
