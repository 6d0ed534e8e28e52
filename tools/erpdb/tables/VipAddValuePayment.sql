-- The payments of a VIP top-up.
if object_id(N'dbo.[VipAddValuePayment]', N'U') is null
create table dbo.[VipAddValuePayment] (
    VipAddValueID varchar(20) not null,
    PaymentID varchar(20) not null,
    PayMoney decimal(18, 2) null
)
