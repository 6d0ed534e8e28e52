-- The ERP's operator list: the server's users are its operators.
if object_id(N'dbo.[Right]', N'U') is null
create table dbo.[Right] (
    UserNo varchar(50) not null primary key,
    UserName varchar(50) null,
    MobileTel varchar(50) null,
    ShutOut bit null
)
