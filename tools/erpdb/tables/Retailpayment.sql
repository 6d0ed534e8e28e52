-- The payment methods of the shops; NotInCome = 1 marks one that is no income (a voucher, points).
if object_id(N'dbo.[Retailpayment]', N'U') is null
create table dbo.[Retailpayment] (
    PaymentID varchar(20) not null primary key,
    Payment varchar(50) null,
    NotInCome bit null
)
