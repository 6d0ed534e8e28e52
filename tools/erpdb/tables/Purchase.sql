if object_id(N'dbo.[Purchase]', N'U') is null
create table dbo.[Purchase] (
    PurchaseID varchar(20) not null primary key,
    Supply_No varchar(50) null,
    Purchase_Date datetime null,
    Posted bit null
)
