-- A wholesale customer's prices of goods. Row form (@Goods_No): one row with the tag price
-- (dpprice: the goods column the customer's DpPriceType names, else UnitPrice), the customer's
-- own price (unitprice: the tag price times the customer's discount, 1 when none) and the goods'
-- buprice, qiprice, puprice and maiprice; no row for an unknown goods. Table form (@GoodsTable,
-- a table with a goods_no column, and @DataTable, a global temporary table to make): the same
-- prices per goods of the table, under Goods_No, DpPrice, UnitPrice, MaiPrice, qiprice, buprice,
-- puprice.
if object_id(N'dbo.p_GetPriceByBatch', N'P') is null
    exec(N'create procedure dbo.p_GetPriceByBatch as return 0')
go
alter procedure dbo.p_GetPriceByBatch
    @Customer_ID varchar(50),
    @Goods_No varchar(50) = null,
    @GoodsTable nvarchar(300) = null,
    @DataTable nvarchar(300) = null
as
begin
    set nocount on;
    declare @dptype varchar(20), @discount decimal(18, 4);
    select @dptype = isnull(DpPriceType, ''), @discount = isnull(nullif(discount, 0), 1)
    from dbo.Customer where Customer_ID = @Customer_ID;
    set @discount = isnull(@discount, 1);

    select g.Goods_No,
        case @dptype when N'吊牌价2' then g.DpPrice2 when N'吊牌价3' then g.DpPrice3
            when N'吊牌价4' then g.DpPrice4 when N'吊牌价5' then g.DpPrice5 else g.UnitPrice end dpprice,
        g.MaiPrice, g.qiprice, g.buprice, g.puprice
    into #p
    from dbo.Goods g
    where (@GoodsTable is null and g.Goods_No = @Goods_No) or @GoodsTable is not null;

    if @GoodsTable is null
    begin
        select dpprice, cast(dpprice * @discount as decimal(18, 2)) unitprice, buprice, qiprice, puprice,
            MaiPrice maiprice
        from #p;
        return;
    end
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or quotename(@GoodsTable) is null
    begin
        raiserror(N'p_GetPriceByBatch: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select p.Goods_No, p.dpprice DpPrice, cast(p.dpprice * @d as decimal(18, 2)) UnitPrice, '
             + N'p.MaiPrice, p.qiprice, p.buprice, p.puprice into ' + quotename(@DataTable)
             + N' from #p p where p.Goods_No in (select goods_no from ' + quotename(@GoodsTable) + N')';
    exec sp_executesql @sql, N'@d decimal(18, 4)', @d = @discount;
end
go
