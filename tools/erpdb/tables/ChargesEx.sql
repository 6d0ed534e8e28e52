if object_id(N'dbo.[ChargesEx]', N'U') is null
create table dbo.[ChargesEx] (
    ChargeEx_No varchar(20) not null primary key,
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
