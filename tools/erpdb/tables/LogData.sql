-- The ERP's detailed log of the third generation.
if object_id(N'dbo.[LogData]', N'U') is null
create table dbo.[LogData] (
    LogID int identity(1, 1) not null primary key,
    LogTime datetime null,
    PcID varchar(50) null,
    PcName varchar(50) null,
    IP varchar(100) null,
    Location varchar(100) null,
    LogTypeID int null,
    UserNo varchar(50) null,
    [FileName] varchar(100) null,
    [Source] varchar(100) null,
    Module varchar(100) null,
    [Action] varchar(100) null,
    BillNo varchar(100) null,
    [Message] varchar(500) null,
    UserName varchar(50) null,
    [Version] varchar(20) null
)
