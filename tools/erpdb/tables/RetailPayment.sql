-- The pay ways of the shops' retail bills.
if object_id(N'dbo.[RetailPayment]', N'U') is null
create table dbo.[RetailPayment] (
    PaymentID varchar(20) not null primary key,
    PaymentName varchar(50) null
)
