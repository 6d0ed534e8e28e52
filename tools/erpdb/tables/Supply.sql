if object_id(N'dbo.[Supply]', N'U') is null
create table dbo.[Supply] (
    Supply_No varchar(50) not null primary key,
    Supply_Na varchar(100) null,
    Supply_Abv varchar(50) null
)
