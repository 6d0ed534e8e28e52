if object_id(N'dbo.[UnPostApply]', N'U') is null
create table dbo.[UnPostApply] (
    UnPostApplyID varchar(20) not null primary key,
    BillType varchar(50) null,
    BillNo varchar(50) null,
    Remark varchar(500) null,
    UnPostApplyUser varchar(50) null,
    UnPostApplyDate datetime null,
    UnPostedUser varchar(50) null,
    UnPostedDate datetime null
)
