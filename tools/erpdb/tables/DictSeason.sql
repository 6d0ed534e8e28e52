if object_id(N'dbo.[DictSeason]', N'U') is null
create table dbo.[DictSeason] (
    Season varchar(50) not null primary key,
    SeasonCode varchar(20) null
)
