if object_id(N'dbo.[Purchase]', N'U') is null
create table dbo.[Purchase] (
    PurchaseID varchar(20) not null primary key,
    Supply_No varchar(50) null,
    Purchase_Date datetime null,
    Posted bit null
)
go
if col_length(N'dbo.[Purchase]', N'Purchase_ID') is null
    alter table dbo.[Purchase] add Purchase_ID varchar(20) null
go
if col_length(N'dbo.[Purchase]', N'Purch_Date') is null
    alter table dbo.[Purchase] add Purch_Date datetime null
go
if col_length(N'dbo.[Purchase]', N'PostedDate') is null
    alter table dbo.[Purchase] add PostedDate datetime null
go
if col_length(N'dbo.[Purchase]', N'Remark') is null
    alter table dbo.[Purchase] add Remark varchar(500) null
