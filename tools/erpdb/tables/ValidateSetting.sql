-- Fields the ERP requires for a record kind (Agoods: goods, AgentCustomer: customers).
if object_id(N'dbo.[ValidateSetting]', N'U') is null
create table dbo.[ValidateSetting] (
    ModuleID varchar(50) not null,
    FieldName varchar(50) not null,
    IsValidate bit null,
    Message varchar(200) null,
    primary key (ModuleID, FieldName)
)

go
if col_length(N'dbo.[ValidateSetting]', N'Caption') is null
    alter table dbo.[ValidateSetting] add Caption varchar(100) null
