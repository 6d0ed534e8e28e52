if object_id(N'dbo.[Charges]', N'U') is null
create table dbo.[Charges] (
    Charge_No varchar(20) not null primary key,
    Customer_ID varchar(50) null,
    Charge_Date datetime null,
    Item varchar(50) null,
    Amount decimal(18, 2) null,
    Posted bit null
)

go
-- The distribution bill a receipt or fee row was made from.
if col_length(N'dbo.[Charges]', N'SortingID') is null
    alter table dbo.[Charges] add SortingID varchar(20) null
