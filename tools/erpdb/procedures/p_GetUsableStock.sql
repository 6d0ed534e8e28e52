-- The usable stock of a warehouse per goods and colour in the size columns S1..S12: its stock
-- less the goods on unposted outbound (Delivery) and distribution (Sorting) bills of the
-- warehouse, the bill being edited (@DeliveryID or @SortingID) left out. For one warehouse
-- (@Warehouse_No) or the warehouses of @WarehouseTable (a table with a warehouse_no column), one
-- goods (@Goods_No) or the goods of @GoodsTable (a table with a Goods_No column); the rows go into
-- @DataTable, a global temporary table the procedure makes (Goods_No, ColorID, S1..S12), summed
-- over the warehouses; with @IsTotal = 0 one row per warehouse (Goods_No, Warehouse_No, ColorID, S1..S12).
if object_id(N'dbo.p_GetUsableStock', N'P') is null
    exec(N'create procedure dbo.p_GetUsableStock as return 0')
go
alter procedure dbo.p_GetUsableStock
    @Warehouse_No varchar(50) = '',
    @WarehouseTable nvarchar(300) = null,
    @Goods_No varchar(50) = null,
    @GoodsTable nvarchar(300) = null,
    @DeliveryID varchar(50) = '',
    @SortingID varchar(50) = '',
    @SpID int = 0,
    @DataTable nvarchar(300),
    @IsTotal bit = 1
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or (@GoodsTable is not null and quotename(@GoodsTable) is null)
       or (@WarehouseTable is not null and quotename(@WarehouseTable) is null)
    begin
        raiserror(N'p_GetUsableStock: invalid work table name', 16, 1);
        return;
    end
    create table #w (Warehouse_No varchar(50) primary key);
    if @WarehouseTable is null
        insert into #w (Warehouse_No) values (@Warehouse_No);
    else
    begin
        declare @wins nvarchar(max);
        set @wins = N'insert into #w (Warehouse_No) select distinct warehouse_no from ' + quotename(@WarehouseTable);
        exec sp_executesql @wins;
    end
    create table #g (Goods_No varchar(50) primary key);
    if @GoodsTable is null
        insert into #g (Goods_No) values (@Goods_No);
    else
    begin
        declare @ins nvarchar(max);
        set @ins = N'insert into #g (Goods_No) select distinct Goods_No from ' + quotename(@GoodsTable);
        exec sp_executesql @ins;
    end

    select s.Goods_No, s.Warehouse_No, d.ColorID, d.S1, d.S2, d.S3, d.S4, d.S5, d.S6, d.S7, d.S8, d.S9, d.S10, d.S11, d.S12
    into #u
    from dbo.Stock s with (nolock)
    join dbo.StockDetail d with (nolock) on d.StockCode = s.StockCode
    where s.Warehouse_No in (select Warehouse_No from #w) and s.Goods_No in (select Goods_No from #g);

    insert into #u
    select g.Goods_No, a.Warehouse_No, d.ColorID, -d.S1, -d.S2, -d.S3, -d.S4, -d.S5, -d.S6, -d.S7, -d.S8, -d.S9, -d.S10,
        -d.S11, -d.S12
    from dbo.Delivery a
    join dbo.DeliveryGoods g on g.DeliveryID = a.DeliveryID
    join dbo.DeliveryDetail d on d.DeliveryGoodsID = g.DeliveryGoodsID
    where isnull(a.Posted, 0) = 0 and a.Warehouse_No in (select Warehouse_No from #w) and a.DeliveryID <> isnull(@DeliveryID, '')
        and g.Goods_No in (select Goods_No from #g);

    insert into #u
    select g.Goods_No, a.Warehouse_No, d.ColorID, -d.S1, -d.S2, -d.S3, -d.S4, -d.S5, -d.S6, -d.S7, -d.S8, -d.S9, -d.S10,
        -d.S11, -d.S12
    from dbo.Sorting a
    join dbo.SortingGoods g on g.SortingID = a.SortingID
    join dbo.SortingDetail d on d.SortingGoodsID = g.SortingGoodsID
    where isnull(a.Posted, 0) = 0 and a.Warehouse_No in (select Warehouse_No from #w) and a.SortingID <> isnull(@SortingID, '')
        and g.Goods_No in (select Goods_No from #g);

    declare @sql nvarchar(max);
    set @sql = N'select Goods_No, ' + case when @IsTotal = 0 then N'Warehouse_No, ' else N'' end + N'ColorID, sum(isnull(S1, 0)) S1, sum(isnull(S2, 0)) S2, sum(isnull(S3, 0)) S3, '
             + N'sum(isnull(S4, 0)) S4, sum(isnull(S5, 0)) S5, sum(isnull(S6, 0)) S6, sum(isnull(S7, 0)) S7, '
             + N'sum(isnull(S8, 0)) S8, sum(isnull(S9, 0)) S9, sum(isnull(S10, 0)) S10, sum(isnull(S11, 0)) S11, '
             + N'sum(isnull(S12, 0)) S12 into ' + quotename(@DataTable) + N' from #u group by Goods_No, '
             + case when @IsTotal = 0 then N'Warehouse_No, ' else N'' end + N'ColorID';
    exec sp_executesql @sql;
end
go
