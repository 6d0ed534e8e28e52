-- The customers a channel group may see.
if object_id(N'dbo.ChannelGroupCust', N'U') is null
create table dbo.ChannelGroupCust (
    GroupID varchar(50) not null,
    Customer_ID varchar(50) not null,
    primary key (GroupID, Customer_ID)
)
