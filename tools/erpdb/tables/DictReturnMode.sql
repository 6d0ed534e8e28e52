-- The 退货方式 of the ERP dictionary: the name is the entry; records that use one store the name.
if object_id(N'dbo.[DictReturnMode]', N'U') is null
create table dbo.[DictReturnMode] (
    ReturnMode varchar(50) not null primary key
)
