-- The payments of a retail bill by payment method; Balance is the change given back.
if object_id(N'dbo.[CheckPay]', N'U') is null
create table dbo.[CheckPay] (
    CheckPayID varchar(30) not null primary key,
    CheckID varchar(20) not null,
    PaymentID varchar(50) null,
    PayMoney decimal(18, 2) null,
    Balance decimal(18, 2) null
)
