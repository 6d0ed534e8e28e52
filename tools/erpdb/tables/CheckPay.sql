-- The payments of a retail bill: one row per payment method; Balance is the change given back.
if object_id(N'dbo.[CheckPay]', N'U') is null
create table dbo.[CheckPay] (
    CheckID varchar(20) not null,
    PaymentID varchar(20) not null,
    PayMoney decimal(18, 2) null,
    Balance decimal(18, 2) null
)
