-- Sales targets of a shop and year; the days of the target are CustomerPerformanceGuideDay.
if object_id(N'dbo.[CustomerPerformanceGuide]', N'U') is null
create table dbo.[CustomerPerformanceGuide] (
    ID int not null primary key,
    Customer_ID varchar(50) null,
    [Year] int null
)
