-- The ERP's bank accounts: account number, bank and account holder.
if object_id(N'dbo.DictAccounts', N'U') is null
create table dbo.DictAccounts (
    ID int identity(1, 1) not null primary key,
    Accounts varchar(50) null,
    Bank varchar(100) null,
    AccountsName varchar(100) null
)
