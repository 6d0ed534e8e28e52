if object_id(N'dbo.[PayCharge]', N'U') is null
create table dbo.[PayCharge] (
    PayCharge_No varchar(20) not null primary key,
    Supply_No varchar(50) null,
    PayCharge_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
go
if col_length(N'dbo.[PayCharge]', N'PostedDate') is null
    alter table dbo.[PayCharge] add PostedDate datetime null
go
if col_length(N'dbo.[PayCharge]', N'PostUser') is null
    alter table dbo.[PayCharge] add PostUser varchar(50) null
go
-- The columns the payable fee bill and the multi-way payment write.
if col_length(N'dbo.[PayCharge]', N'Item') is null
    alter table dbo.[PayCharge] add Item varchar(50) null
go
if col_length(N'dbo.[PayCharge]', N'Operator') is null
    alter table dbo.[PayCharge] add Operator varchar(50) null
go
if col_length(N'dbo.[PayCharge]', N'Input_Date') is null
    alter table dbo.[PayCharge] add Input_Date datetime null
go
if col_length(N'dbo.[PayCharge]', N'Remark') is null
    alter table dbo.[PayCharge] add Remark varchar(500) null
go
if col_length(N'dbo.[PayCharge]', N'accounts') is null
    alter table dbo.[PayCharge] add accounts varchar(100) null
go
if col_length(N'dbo.[PayCharge]', N'bank') is null
    alter table dbo.[PayCharge] add bank varchar(100) null
go
if col_length(N'dbo.[PayCharge]', N'accountsname') is null
    alter table dbo.[PayCharge] add accountsname varchar(100) null
