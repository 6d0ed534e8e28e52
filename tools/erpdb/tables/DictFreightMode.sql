-- The 货运方式 of the ERP dictionary: the name is the entry; records that use one store the name.
if object_id(N'dbo.[DictFreightMode]', N'U') is null
create table dbo.[DictFreightMode] (
    FreightMode varchar(50) not null primary key
)
