if object_id(N'dbo.[Purchase]', N'U') is null
create table dbo.[Purchase] (
    Purchase_ID varchar(20) not null primary key,
    Manual_ID varchar(50) null,
    Supply_No varchar(50) null,
    Purch_Date datetime null,
    Operator varchar(50) null,
    Remark varchar(500) null,
    Input_Date datetime null,
    Posted bit null,
    PostedDate datetime null,
    PostUser varchar(50) null,
    Flag bit null
)
