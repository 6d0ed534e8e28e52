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
