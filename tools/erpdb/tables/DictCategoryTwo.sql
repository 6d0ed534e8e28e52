if object_id(N'dbo.[DictCategoryTwo]', N'U') is null
create table dbo.[DictCategoryTwo] (
    Category varchar(50) not null primary key,
    CategoryTwoCode varchar(20) null
)
