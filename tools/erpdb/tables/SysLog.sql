if object_id(N'dbo.[SysLog]', N'U') is null
create table dbo.[SysLog] (
    LogID int identity(1, 1) not null primary key,
    ClientHost varchar(100) null,
    UserNo varchar(50) null,
    LogTime datetime null,
    ModuleName varchar(100) null,
    [Action] varchar(100) null,
    Remark varchar(500) null,
    F1 varchar(100) null,
    F2 varchar(100) null,
    F3 varchar(100) null,
    F4 varchar(100) null
)
