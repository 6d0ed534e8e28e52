-- A customer's delivery addresses, numbered within the customer.
if object_id(N'dbo.CustomerAddress', N'U') is null
create table dbo.CustomerAddress (
    customer_id varchar(50) not null,
    addressid varchar(50) not null,
    address varchar(200) null,
    consignee varchar(50) null,
    consigneeaddress varchar(200) null,
    mobile varchar(50) null,
    primary key (customer_id, addressid)
)
