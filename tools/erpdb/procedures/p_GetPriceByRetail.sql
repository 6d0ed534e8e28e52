-- A shop's retail prices of goods: the tag price (dpprice = UnitPrice) and the shop's price
-- (unitprice: the tag price times the shop customer's discount, 1 when none). Row form
-- (@Goods_No): one row, none for an unknown goods. Table form (@GoodsTable with a Goods_No
-- column, @DataTable a global temporary table to make): goods_no, unitprice, dpprice per goods.
if object_id(N'dbo.p_GetPriceByRetail', N'P') is null
    exec(N'create procedure dbo.p_GetPriceByRetail as return 0')
go
alter procedure dbo.p_GetPriceByRetail
    @customer_id varchar(50),
    @Goods_No varchar(50) = null,
    @GoodsTable nvarchar(300) = null,
    @DataTable nvarchar(300) = null
as
begin
    set nocount on;
    declare @discount decimal(18, 4);
    select @discount = isnull(nullif(discount, 0), 1) from dbo.Customer where Customer_ID = @customer_id;
    set @discount = isnull(@discount, 1);
    if @GoodsTable is null
    begin
        select cast(UnitPrice * @discount as decimal(18, 2)) unitprice, UnitPrice dpprice
        from dbo.Goods where Goods_No = @Goods_No;
        return;
    end
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or quotename(@GoodsTable) is null
    begin
        raiserror(N'p_GetPriceByRetail: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select g.Goods_No goods_no, cast(g.UnitPrice * @d as decimal(18, 2)) unitprice, g.UnitPrice dpprice into '
             + quotename(@DataTable) + N' from dbo.Goods g where g.Goods_No in (select Goods_No from '
             + quotename(@GoodsTable) + N')';
    exec sp_executesql @sql, N'@d decimal(18, 4)', @d = @discount;
end
go
