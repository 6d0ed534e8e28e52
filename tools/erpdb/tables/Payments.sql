if object_id(N'dbo.[Payments]', N'U') is null
create table dbo.[Payments] (
    Payments_No varchar(20) not null primary key,
    Supply_No varchar(50) null,
    Customer_ID varchar(50) null,
    Pay_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
