-- The ERP's dictionary of province names.
if object_id(N'dbo.[DictProvince]', N'U') is null
create table dbo.[DictProvince] (
    province varchar(50) not null primary key
)
