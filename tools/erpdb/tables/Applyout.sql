-- Transfer notices: a request that one warehouse send goods to another.
if object_id(N'dbo.[Applyout]', N'U') is null
create table dbo.[Applyout] (
    ApplyoutID varchar(20) not null primary key,
    ToutWarehouse_No varchar(50) null,
    TinWarehouse_No varchar(50) null,
    Esti_Date datetime null,
    Operator varchar(50) null,
    Remark varchar(500) null,
    [Mode] varchar(20) null,
    LoadInMode varchar(20) null,
    Input_Date datetime null,
    Posted bit null,
    PostedDate datetime null,
    PostUser varchar(50) null,
    Modi_Operator varchar(50) null,
    Modi_OperatorTime datetime null,
    Modi_Date datetime null,
    Flag int null
)
