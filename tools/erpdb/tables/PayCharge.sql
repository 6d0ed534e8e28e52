if object_id(N'dbo.[PayCharge]', N'U') is null
create table dbo.[PayCharge] (
    PayCharge_No varchar(20) not null primary key,
    Supply_No varchar(50) null,
    PayCharge_Date datetime null,
    Amount decimal(18, 2) null,
    Posted bit null
)
