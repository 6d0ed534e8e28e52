-- The customers a channel group may edit.
if object_id(N'dbo.ChannelGroupCustEdit', N'U') is null
create table dbo.ChannelGroupCustEdit (
    GroupID varchar(50) not null,
    Customer_ID varchar(50) not null,
    primary key (GroupID, Customer_ID)
)
