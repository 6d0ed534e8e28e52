-- The payments of a retail bill by payment method, one row per pay way; Balance is the change
-- given back.
if object_id(N'dbo.[CheckPay]', N'U') is null
create table dbo.[CheckPay] (
    CheckPayID varchar(30) null,
    CheckID varchar(20) not null,
    PaymentID varchar(50) null,
    PayMoney decimal(18, 2) null,
    Balance decimal(18, 2) null
)
