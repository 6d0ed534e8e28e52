-- The stock on its way to warehouses per goods and colour in the size columns S1..S12: the
-- goods on audited transfer-outs (Delivery of Type 3) to the warehouse (ToWarehouse_No) that no transfer-in (PuReceipt naming the DeliveryID) has received yet.
-- For one place (@Warehouse_No) or the places of @WarehouseTable (column warehouse_no), with one goods (@Goods_No) or
-- the goods of @GoodsTable (column goods_no); the rows go into @DataTable, a global temporary
-- table the procedure makes (goods_no, warehouse_no, colorid, s1..s12).
if object_id(N'dbo.p_ReCalcCurrentStockByWarehouseForWay', N'P') is null
    exec(N'create procedure dbo.p_ReCalcCurrentStockByWarehouseForWay as return 0')
go
alter procedure dbo.p_ReCalcCurrentStockByWarehouseForWay
    @Warehouse_No varchar(50) = '',
    @WarehouseTable nvarchar(300) = null,
    @Goods_No varchar(50) = null,
    @GoodsTable nvarchar(300) = null,
    @DataTable nvarchar(300),
    -- Totals over every place instead of rows per place; the stand-in gives rows per place only.
    @IsTotal bit = 0
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or (@WarehouseTable is not null and quotename(@WarehouseTable) is null)
       or (@GoodsTable is not null and quotename(@GoodsTable) is null)
    begin
        raiserror(N'p_ReCalcCurrentStockByWarehouseForWay: invalid work table name', 16, 1);
        return;
    end
    create table #p (warehouse_no varchar(50) primary key);
    create table #g (goods_no varchar(50) primary key);
    declare @sql nvarchar(max);
    if @WarehouseTable is null
        insert into #p (warehouse_no) values (@Warehouse_No);
    else
    begin
        set @sql = N'insert into #p (warehouse_no) select distinct warehouse_no from ' + quotename(@WarehouseTable);
        exec sp_executesql @sql;
    end
    if @GoodsTable is null
        insert into #g (goods_no) values (@Goods_No);
    else
    begin
        set @sql = N'insert into #g (goods_no) select distinct goods_no from ' + quotename(@GoodsTable);
        exec sp_executesql @sql;
    end
    set @sql = N'select g.Goods_No goods_no, a.ToWarehouse_No warehouse_no, d.ColorID colorid, sum(isnull(d.S1, 0)) s1, '
             + N'sum(isnull(d.S2, 0)) s2, sum(isnull(d.S3, 0)) s3, sum(isnull(d.S4, 0)) s4, sum(isnull(d.S5, 0)) s5, '
             + N'sum(isnull(d.S6, 0)) s6, sum(isnull(d.S7, 0)) s7, sum(isnull(d.S8, 0)) s8, sum(isnull(d.S9, 0)) s9, '
             + N'sum(isnull(d.S10, 0)) s10, sum(isnull(d.S11, 0)) s11, sum(isnull(d.S12, 0)) s12 into '
             + quotename(@DataTable)
             + N' from dbo.Delivery a with (nolock) join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = a.DeliveryID'
             + N' join dbo.DeliveryDetail d with (nolock) on d.DeliveryGoodsID = g.DeliveryGoodsID'
             + N' where a.Posted = 1 and a.[Type] = 3 and a.ToWarehouse_No in (select warehouse_no from #p) and not exists (select 1 from dbo.PuReceipt r where r.DeliveryID = a.DeliveryID)'
             + N' and g.Goods_No in (select goods_no from #g)'
             + N' group by g.Goods_No, a.ToWarehouse_No, d.ColorID';
    exec sp_executesql @sql;
end
go
