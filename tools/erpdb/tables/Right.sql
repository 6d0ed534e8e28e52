-- The ERP's operator list: the server's users are its operators. FindBillDays is how many days
-- back the operator may look at bills (0 or less: no limit); SuperPower marks a super user.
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
