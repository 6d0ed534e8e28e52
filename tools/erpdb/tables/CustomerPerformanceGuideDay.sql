-- The target amount of one day of a sales target.
if object_id(N'dbo.[CustomerPerformanceGuideDay]', N'U') is null
create table dbo.[CustomerPerformanceGuideDay] (
    ParentID int not null,
    [Month] int not null,
    [Day] int not null,
    Amount decimal(18, 2) null,
    primary key (ParentID, [Month], [Day])
)
