if object_id(N'dbo.[GoodsLabel]', N'U') is null
create table dbo.[GoodsLabel] (
    LabelNo varchar(50) not null primary key,
    LabelStatus int null,
    Warehouse_No varchar(50) null
)
