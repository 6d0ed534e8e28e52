if object_id(N'dbo.[DictExecuteStandard]', N'U') is null
create table dbo.[DictExecuteStandard] (
    [ExecuteStandard] varchar(50) not null primary key
)
