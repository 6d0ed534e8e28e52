if object_id(N'dbo.[PuReturn]', N'U') is null
create table dbo.[PuReturn] (
    PuReturnID varchar(20) not null primary key,
    Supply_No varchar(50) null,
    Warehouse_No varchar(50) null,
    Receipt_Date datetime null,
    Posted bit null,
    Remark varchar(500) null,
    Operator varchar(50) null,
    PostedDate datetime null,
    PostedTime datetime null,
    PostUser varchar(50) null
)

go
if col_length(N'dbo.[PuReturn]', N'Input_Date') is null
    alter table dbo.[PuReturn] add Input_Date datetime null
go
if col_length(N'dbo.[PuReturn]', N'Purchase_ID') is null
    alter table dbo.[PuReturn] add Purchase_ID varchar(20) null
