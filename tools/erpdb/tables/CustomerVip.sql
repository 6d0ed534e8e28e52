if object_id(N'dbo.[CustomerVip]', N'U') is null
create table dbo.[CustomerVip] (
    VipID varchar(50) not null primary key,
    Customer_ID varchar(50) null,
    VipName varchar(100) null
)
go
-- The member's card number (the key bills and top-ups name), state, join day and birthday.
if col_length(N'dbo.[CustomerVip]', N'vip') is null
    alter table dbo.[CustomerVip] add vip varchar(50) null
go
if col_length(N'dbo.[CustomerVip]', N'status') is null
    alter table dbo.[CustomerVip] add [status] varchar(20) null
go
if col_length(N'dbo.[CustomerVip]', N'Input_Date') is null
    alter table dbo.[CustomerVip] add Input_Date datetime null
go
if col_length(N'dbo.[CustomerVip]', N'BirthDate') is null
    alter table dbo.[CustomerVip] add BirthDate datetime null
go
if col_length(N'dbo.[CustomerVip]', N'Name') is null
    alter table dbo.[CustomerVip] add Name varchar(100) null
