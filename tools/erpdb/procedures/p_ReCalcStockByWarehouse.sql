-- The stock as of @EndDate, the sum of the ledger rows (Stock, StockDetail) in the size
-- columns S1..S12. The stand-in's ledger rows carry no day, so every row counts whatever @EndDate
-- says. Two call forms: one goods (@Goods_No) at a warehouse (@Warehouse_No) gives one row per colour
-- (ColorID, S1..S12); the location table @WarehouseTable (column warehouse_no) with the goods
-- table @GoodsTable (column goods_no), or one goods (@Goods_No), gives one row per goods, location and colour (goods_no,
-- warehouse_no, colorid, s1..s12). The rows go into @DataTable, a global temporary table the procedure
-- makes; a colour without ledger rows has none.
if object_id(N'dbo.p_ReCalcStockByWarehouse', N'P') is null
    exec(N'create procedure dbo.p_ReCalcStockByWarehouse as return 0')
go
alter procedure dbo.p_ReCalcStockByWarehouse
    @Warehouse_No varchar(50) = '',
    @Goods_No varchar(50) = null,
    @WarehouseTable nvarchar(300) = null,
    @GoodsTable nvarchar(300) = null,
    @DataTable nvarchar(300),
    @EndDate varchar(10) = ''
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or (@WarehouseTable is not null and quotename(@WarehouseTable) is null)
       or (@GoodsTable is not null and quotename(@GoodsTable) is null)
    begin
        raiserror(N'p_ReCalcStockByWarehouse: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max), @sizes nvarchar(max);
    set @sizes = N'sum(isnull(d.S1, 0)) S1, sum(isnull(d.S2, 0)) S2, sum(isnull(d.S3, 0)) S3, '
             + N'sum(isnull(d.S4, 0)) S4, sum(isnull(d.S5, 0)) S5, sum(isnull(d.S6, 0)) S6, sum(isnull(d.S7, 0)) S7, '
             + N'sum(isnull(d.S8, 0)) S8, sum(isnull(d.S9, 0)) S9, sum(isnull(d.S10, 0)) S10, '
             + N'sum(isnull(d.S11, 0)) S11, sum(isnull(d.S12, 0)) S12';
    if @WarehouseTable is null
        set @sql = N'select d.ColorID, ' + @sizes + N' into ' + quotename(@DataTable)
                 + N' from dbo.Stock s with (nolock) join dbo.StockDetail d with (nolock) on d.StockCode = s.StockCode'
                 + N' where s.Warehouse_No = @place and s.Goods_No = @goods group by d.ColorID';
    else
        set @sql = N'select s.Goods_No goods_no, s.Warehouse_No warehouse_no, d.ColorID colorid, ' + @sizes + N' into '
                 + quotename(@DataTable)
                 + N' from dbo.Stock s with (nolock) join dbo.StockDetail d with (nolock) on d.StockCode = s.StockCode'
                 + N' where s.Warehouse_No in (select warehouse_no from ' + quotename(@WarehouseTable) + N')'
                 + case when @GoodsTable is null then N' and s.Goods_No = @goods'
                   else N' and s.Goods_No in (select goods_no from ' + quotename(@GoodsTable) + N')' end
                 + N' group by s.Goods_No, s.Warehouse_No, d.ColorID';
    exec sp_executesql @sql, N'@place varchar(50), @goods varchar(50)', @Warehouse_No, @Goods_No;
end
go
