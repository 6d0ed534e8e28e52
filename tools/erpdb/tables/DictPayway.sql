-- The pay ways of the ERP dictionary; the same names are balance accounts of receipts.
if object_id(N'dbo.[DictPayway]', N'U') is null
create table dbo.[DictPayway] (
    Payway varchar(50) not null primary key
)
