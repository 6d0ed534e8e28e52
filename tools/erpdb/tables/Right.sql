-- The ERP's operator list; the server reads the operator's name for its log rows, how many days
-- back the operator may look at bills (0 or less: no limit) and whether the operator is a super user.
if object_id(N'dbo.[Right]', N'U') is null
create table dbo.[Right] (
    userno varchar(50) not null primary key,
    UserName varchar(50) null,
    FindBillDays int null,
    SuperPower bit null
)
go
if col_length(N'dbo.[Right]', N'FindBillDays') is null
    alter table dbo.[Right] add FindBillDays int null
go
if col_length(N'dbo.[Right]', N'SuperPower') is null
    alter table dbo.[Right] add SuperPower bit null
