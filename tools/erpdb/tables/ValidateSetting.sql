-- The fields the ERP requires on its forms, per form module (Agoods, AgentCustomer …).
if object_id(N'dbo.[ValidateSetting]', N'U') is null
create table dbo.[ValidateSetting] (
    ModuleID varchar(50) not null,
    FieldName varchar(100) not null,
    IsValidate bit null,
    constraint PK_ValidateSetting primary key (ModuleID, FieldName)
)
