-- The ERP's dictionary of city names.
if object_id(N'dbo.[DictCity]', N'U') is null
create table dbo.[DictCity] (
    city varchar(50) not null primary key
)
