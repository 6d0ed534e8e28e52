-- The ERP's dictionary of feeitem names.
if object_id(N'dbo.[DictFeeItem]', N'U') is null
create table dbo.[DictFeeItem] (
    FeeItem varchar(50) not null primary key
)
