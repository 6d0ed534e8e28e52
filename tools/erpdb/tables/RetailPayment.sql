-- The pay ways of the shops' retail bills: the default one, the one that gives change, one that
-- is no income (a voucher, points) and the stored-value one.
if object_id(N'dbo.[RetailPayment]', N'U') is null
create table dbo.[RetailPayment] (
    PaymentID varchar(20) not null primary key,
    PaymentName varchar(50) null,
    SetDefault bit null,
    ReturnChange bit null,
    NotInCome bit null,
    IsAddValue bit null
)
