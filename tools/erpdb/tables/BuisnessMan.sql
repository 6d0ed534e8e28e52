-- The ERP's shop assistants and salesmen.
if object_id(N'dbo.[BuisnessMan]', N'U') is null
create table dbo.[BuisnessMan] (
    BuisnessManID varchar(50) not null primary key,
    Name varchar(50) null
)
