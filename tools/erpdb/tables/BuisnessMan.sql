-- The shop assistants and salesmen, named on retail bills and shop receipts.
if object_id(N'dbo.[BuisnessMan]', N'U') is null
create table dbo.[BuisnessMan] (
    BuisnessManID varchar(50) not null primary key,
    Name varchar(50) null
)
go
-- What a shop assistant's record holds; ShutOut is left to the installer's patch.
if col_length(N'dbo.[BuisnessMan]', N'Sex') is null
    alter table dbo.[BuisnessMan] add Sex varchar(10) null
go
if col_length(N'dbo.[BuisnessMan]', N'WorkDate') is null
    alter table dbo.[BuisnessMan] add WorkDate datetime null
go
if col_length(N'dbo.[BuisnessMan]', N'BirthDate') is null
    alter table dbo.[BuisnessMan] add BirthDate datetime null
go
if col_length(N'dbo.[BuisnessMan]', N'CustomerID') is null
    alter table dbo.[BuisnessMan] add CustomerID varchar(50) null
go
if col_length(N'dbo.[BuisnessMan]', N'Marriage') is null
    alter table dbo.[BuisnessMan] add Marriage bit null
go
if col_length(N'dbo.[BuisnessMan]', N'Tel1') is null
    alter table dbo.[BuisnessMan] add Tel1 varchar(50) null
go
if col_length(N'dbo.[BuisnessMan]', N'Remark') is null
    alter table dbo.[BuisnessMan] add Remark varchar(500) null
