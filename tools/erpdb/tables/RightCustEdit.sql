-- The customers an ERP operator may edit.
if object_id(N'dbo.RightCustEdit', N'U') is null
create table dbo.RightCustEdit (
    UserNo varchar(50) not null,
    Customer_ID varchar(50) not null,
    primary key (UserNo, Customer_ID)
)
