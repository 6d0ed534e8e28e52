-- Whether any bill of the ERP carries the goods: purchases, receipts, returns, deliveries,
-- distribution, orders, shop transfers and receipts, check-offs.
if object_id(N'dbo.p_CheckExistsGoodsOfBill', N'P') is null
    exec(N'create procedure dbo.p_CheckExistsGoodsOfBill as return 0')
go
alter procedure dbo.p_CheckExistsGoodsOfBill
    @Goods_No varchar(50),
    @IsExistsGoodsOfBill bit output
as
begin
    set nocount on;
    set @IsExistsGoodsOfBill = 0;
    if exists (select 1 from dbo.DeliveryGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.PureceiptGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.PuReturnGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.DealereturnGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.ShopTinGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.ShopToutGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.CheckGoods where Goods_No = @Goods_No)
       or exists (select 1 from dbo.CheckLGoods where Goods_No = @Goods_No)
        set @IsExistsGoodsOfBill = 1;
end
go
