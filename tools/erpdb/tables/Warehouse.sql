if object_id(N'dbo.[Warehouse]', N'U') is null
create table dbo.[Warehouse] (
    Warehouse_No varchar(50) not null primary key,
    Warehouse_Na varchar(100) null,
    ShutOut bit null,
    Tele varchar(50) null,
    Keyman varchar(50) null,
    address varchar(200) null,
    region varchar(50) null,
    Company_ID varchar(50) null,
    AccountCustomer_ID varchar(50) null
)
go
if col_length(N'dbo.[Warehouse]', N'fax') is null
    alter table dbo.[Warehouse] add fax varchar(50) null
