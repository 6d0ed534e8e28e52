-- Members' top-up bills of a shop. The older ERP generations keep the payment on the bill
-- (Payment, PayAmount); the newer one in VipAddValuePayment.
if object_id(N'dbo.[VipAddValue]', N'U') is null
create table dbo.[VipAddValue] (
    VipAddValueID varchar(20) not null primary key,
    vip varchar(50) null,
    Customer_ID varchar(50) null,
    VipAddValue_Date datetime null,
    Amount decimal(18, 2) null,
    Payment varchar(50) null,
    PayAmount decimal(18, 2) null,
    Posted bit null
)
