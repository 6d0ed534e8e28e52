if object_id(N'dbo.[channeloptions]', N'U') is null
create table dbo.[channeloptions] (
    OptionType varchar(20) not null,
    ChannelID varchar(50) not null,
    [Name] varchar(100) not null,
    [data] varchar(500) null,
    primary key (OptionType, ChannelID, [Name])
)
