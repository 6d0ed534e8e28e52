-- The payments of a top-up bill by payment method.
if object_id(N'dbo.[VipAddValuePayment]', N'U') is null
create table dbo.[VipAddValuePayment] (
    VipAddValuePaymentID varchar(30) null,
    VipAddValueID varchar(20) not null,
    PaymentID varchar(50) null,
    Amount decimal(18, 2) null
)
