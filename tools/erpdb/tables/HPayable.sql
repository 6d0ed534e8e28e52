if object_id(N'dbo.[HPayable]', N'U') is null
create table dbo.[HPayable] (
    Supply_No varchar(50) not null,
    SaveDate datetime not null,
    Amount decimal(18, 2) null,
    primary key (Supply_No, SaveDate)
)
