if object_id(N'dbo.[ApplyoutDetail]', N'U') is null
create table dbo.[ApplyoutDetail] (
    ApplyoutGoodsID varchar(30) not null,
    ColorID varchar(20) not null,
    Long varchar(20) not null default '0',
    S1 int null,
    S2 int null,
    S3 int null,
    S4 int null,
    S5 int null,
    S6 int null,
    S7 int null,
    S8 int null,
    S9 int null,
    S10 int null,
    S11 int null,
    S12 int null,
    primary key (ApplyoutGoodsID, ColorID)
)
