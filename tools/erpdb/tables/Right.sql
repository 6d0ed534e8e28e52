-- The ERP's operator list: the server's users are its operators. FindBillDays is how many days
-- back the operator may look at bills (0 or less: no limit); SuperPower marks a super user. The
-- server writes the other columns only when it adds an operator; the ERP's sign-on owns Password.
if object_id(N'dbo.[Right]', N'U') is null
create table dbo.[Right] (
    UserNo varchar(50) not null primary key,
    UserName varchar(50) null,
    MobileTel varchar(50) null,
    ShutOut bit null,
    FindBillDays int null,
    SuperPower bit null
)
go
if col_length(N'dbo.[Right]', N'FindBillDays') is null
    alter table dbo.[Right] add FindBillDays int null
go
if col_length(N'dbo.[Right]', N'SuperPower') is null
    alter table dbo.[Right] add SuperPower bit null
go
if col_length(N'dbo.[Right]', N'Password') is null
    alter table dbo.[Right] add Password varchar(50) null
go
if col_length(N'dbo.[Right]', N'region') is null
    alter table dbo.[Right] add region varchar(50) null
go
if col_length(N'dbo.[Right]', N'company_id') is null
    alter table dbo.[Right] add company_id varchar(50) null
go
if col_length(N'dbo.[Right]', N'customerid') is null
    alter table dbo.[Right] add customerid varchar(50) null
go
if col_length(N'dbo.[Right]', N'Description') is null
    alter table dbo.[Right] add Description varchar(200) null
go
if col_length(N'dbo.[Right]', N'MobileTelType') is null
    alter table dbo.[Right] add MobileTelType varchar(20) null
go
if col_length(N'dbo.[Right]', N'TranSet') is null
    alter table dbo.[Right] add TranSet int null
go
if col_length(N'dbo.[Right]', N'Rebate') is null
    alter table dbo.[Right] add Rebate int null
