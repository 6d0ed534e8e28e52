if object_id(N'dbo.[Customer]', N'U') is null
create table dbo.[Customer] (
    Customer_ID varchar(50) not null primary key,
    Customer_Na varchar(100) null,
    abbrev varchar(50) null,
    discount decimal(18, 4) null,
    credit decimal(18, 2) null,
    shutout bit null,
    email varchar(100) null,
    keyman varchar(50) null,
    tel1 varchar(50) null,
    tel2 varchar(50) null,
    mobile varchar(50) null,
    fax varchar(50) null,
    province varchar(50) null,
    city varchar(50) null,
    address varchar(200) null,
    remark varchar(500) null,
    Saleman varchar(50) null,
    [group] varchar(50) null,
    [sort] varchar(50) null,
    Region varchar(50) null,
    Mathod varchar(20) null,
    BalancePriceGetFromGoods bit null,
    fdiscount decimal(18, 4) null,
    pudiscount decimal(18, 4) null,
    maidiscount decimal(18, 4) null,
    DpPriceType varchar(20) null,
    BalancePriceType varchar(20) null
)
go
-- Return cycles in days by price type (补货, 铺货, 期货, any other); 0 or less: no limit.
if col_length(N'dbo.[Customer]', N'BuExchangeCyc') is null
    alter table dbo.[Customer] add BuExchangeCyc int null
go
if col_length(N'dbo.[Customer]', N'PuExchangeCyc') is null
    alter table dbo.[Customer] add PuExchangeCyc int null
go
if col_length(N'dbo.[Customer]', N'QiExchangeCyc') is null
    alter table dbo.[Customer] add QiExchangeCyc int null
go
if col_length(N'dbo.[Customer]', N'SortCycDays') is null
    alter table dbo.[Customer] add SortCycDays int null
go
-- The day the customer started trading and the day it is shut out; the adding operator.
if col_length(N'dbo.[Customer]', N'PractiseDate') is null
    alter table dbo.[Customer] add PractiseDate varchar(10) null
go
if col_length(N'dbo.[Customer]', N'ShutOutDate') is null
    alter table dbo.[Customer] add ShutOutDate varchar(10) null
go
if col_length(N'dbo.[Customer]', N'Operator') is null
    alter table dbo.[Customer] add Operator varchar(50) null
go
-- The warehouse that supplies the shop, its own warehouse (the stock-warning card compares a
-- shop's shortage with it).
if col_length(N'dbo.[Customer]', N'item') is null
    alter table dbo.[Customer] add item varchar(50) null
