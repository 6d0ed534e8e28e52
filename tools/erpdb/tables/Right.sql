-- The ERP's operator list; the server reads the operator's name for its log rows.
if object_id(N'dbo.[Right]', N'U') is null
create table dbo.[Right] (
    userno varchar(50) not null primary key,
    UserName varchar(50) null
)
