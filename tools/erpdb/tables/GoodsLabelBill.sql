if object_id(N'dbo.[GoodsLabelBill]', N'U') is null
create table dbo.[GoodsLabelBill] (
    LabelNo varchar(50) not null,
    AccBillNo varchar(20) not null,
    AccBillType varchar(50) not null,
    primary key (LabelNo, AccBillNo, AccBillType)
)
