-- The customers an ERP operator may see; the customer 全部 grants every customer.
if object_id(N'dbo.RightCust', N'U') is null
create table dbo.RightCust (
    UserNo varchar(50) not null,
    Customer_ID varchar(50) not null,
    primary key (UserNo, Customer_ID)
)
