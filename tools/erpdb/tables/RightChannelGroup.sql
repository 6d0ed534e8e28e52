-- The channel groups of an ERP operator.
if object_id(N'dbo.RightChannelGroup', N'U') is null
create table dbo.RightChannelGroup (
    UserNo varchar(50) not null,
    GroupID varchar(50) not null,
    primary key (UserNo, GroupID)
)
