if object_id(N'dbo.[Supply]', N'U') is null
create table dbo.[Supply] (
    Supply_No varchar(50) not null primary key,
    Supply_Na varchar(100) null,
    Supply_Abv varchar(50) null,
    WebAddress varchar(100) null,
    E_Mail varchar(100) null,
    Tele1 varchar(50) null,
    Tele2 varchar(50) null,
    Keyman varchar(50) null,
    Province varchar(50) null,
    City varchar(50) null,
    Address varchar(200) null,
    Remark varchar(500) null,
    [Group] varchar(50) null,
    Bank varchar(100) null,
    Accounts varchar(50) null,
    AccountsName varchar(100) null,
    ShutOut bit null,
    fax varchar(50) null
)
go
if col_length(N'dbo.[Supply]', N'Input_Date') is null
    alter table dbo.[Supply] add Input_Date datetime null
go
if col_length(N'dbo.[Supply]', N'Region') is null
    alter table dbo.[Supply] add Region varchar(50) null
