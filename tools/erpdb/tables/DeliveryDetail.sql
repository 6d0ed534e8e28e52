-- One row per goods row and colour; S1..S20 hold the quantities in the size columns that DictSize.FieldName names.
if object_id(N'dbo.[DeliveryDetail]', N'U') is null
create table dbo.[DeliveryDetail] (
    DeliveryGoodsID varchar(30) not null,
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
    S13 int null,
    S14 int null,
    S15 int null,
    S16 int null,
    S17 int null,
    S18 int null,
    S19 int null,
    S20 int null,
    NewOld varchar(10) null,
    primary key (DeliveryGoodsID, ColorID)
)
