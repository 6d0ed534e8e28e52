if object_id(N'dbo.[Company]', N'U') is null
create table dbo.[Company] (
    Company_ID varchar(50) not null primary key,
    Company_Na varchar(100) null
)
