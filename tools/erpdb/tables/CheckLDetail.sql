if object_id(N'dbo.[CheckLDetail]', N'U') is null
create table dbo.[CheckLDetail] (
    CheckGoodsID varchar(30) not null,
    ColorID varchar(20) not null,
    S1 int null,
    S2 int null,
    S3 int null,
    S4 int null,
    S5 int null,
    S6 int null,
    primary key (CheckGoodsID, ColorID)
)
