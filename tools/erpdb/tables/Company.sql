if object_id(N'dbo.[Company]', N'U') is null
create table dbo.[Company] (
    Company_ID varchar(50) not null primary key,
    Company_Na varchar(100) null
)
go
-- The short name, telephone and address the company records keep.
if col_length(N'dbo.[Company]', N'Company_Abv') is null
    alter table dbo.[Company] add Company_Abv varchar(100) null
go
if col_length(N'dbo.[Company]', N'Tel') is null
    alter table dbo.[Company] add Tel varchar(50) null
go
if col_length(N'dbo.[Company]', N'Address') is null
    alter table dbo.[Company] add Address varchar(200) null
