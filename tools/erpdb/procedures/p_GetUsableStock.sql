-- Usable stock of goods in a warehouse per goods and colour (size columns S1..S12): the stock
-- less the quantities of the warehouse's unposted outbound (Delivery) and distribution (Sorting)
-- bills, leaving out the bill being edited (@DeliveryID or @SortingID). The goods are
-- @Goods_No, or every Goods_No of the existing table @GoodsTable when @Goods_No is ''. Creates
-- @DataTable (a global temporary table) with Goods_No, ColorID and S1..S12.
if object_id(N'dbo.p_GetUsableStock', N'P') is null
    exec(N'create procedure dbo.p_GetUsableStock as return 0')
go
alter procedure dbo.p_GetUsableStock
    @Warehouse_No varchar(50),
    @Goods_No varchar(50) = '',
    @GoodsTable nvarchar(300) = N'',
    @DeliveryID varchar(20) = '',
    @SortingID varchar(20) = '',
    @SpID int = 0,
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or (isnull(@Goods_No, '') = '' and (@GoodsTable not like N'##%' or quotename(@GoodsTable) is null))
    begin
        raiserror(N'p_GetUsableStock: invalid work table name', 16, 1);
        return;
    end

    declare @goods nvarchar(400), @sizes nvarchar(max), @sums nvarchar(max), @k int, @sql nvarchar(max);
    set @goods = case when isnull(@Goods_No, '') = '' then N'(select Goods_No from ' + quotename(@GoodsTable) + N')'
                      else N'(@goods_no)' end;
    set @sizes = N''; set @sums = N''; set @k = 1;
    while @k <= 12
    begin
        set @sizes = @sizes + N', S' + cast(@k as nvarchar(2));
        set @sums = @sums + N', sum(isnull(S' + cast(@k as nvarchar(2)) + N', 0)) S' + cast(@k as nvarchar(2));
        set @k = @k + 1;
    end

    set @sql = N'select Goods_No, ColorID' + @sums + N' into ' + quotename(@DataTable) + N' from ('
        + N' select s.Goods_No, d.ColorID' + @sizes
        + N' from dbo.Stock s with (nolock) inner join dbo.StockDetail d with (nolock) on d.StockCode = s.StockCode'
        + N' where s.Warehouse_No = @warehouse and s.Goods_No in ' + @goods
        + N' union all select g.Goods_No, d.ColorID' + replace(@sizes, N', S', N', -d.S')
        + N' from dbo.Delivery b with (nolock) inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = b.DeliveryID'
        + N' inner join dbo.DeliveryDetail d with (nolock) on d.DeliveryGoodsID = g.DeliveryGoodsID'
        + N' where b.Warehouse_No = @warehouse and isnull(b.Posted, 0) = 0 and b.DeliveryID <> isnull(@delivery, '''')'
        + N' and g.Goods_No in ' + @goods
        + N' union all select g.Goods_No, d.ColorID' + replace(@sizes, N', S', N', -d.S')
        + N' from dbo.Sorting b with (nolock) inner join dbo.SortingGoods g with (nolock) on g.SortingID = b.SortingID'
        + N' inner join dbo.SortingDetail d with (nolock) on d.SortingGoodsID = g.SortingGoodsID'
        + N' where b.Warehouse_No = @warehouse and isnull(b.Posted, 0) = 0 and b.SortingID <> isnull(@sorting, '''')'
        + N' and g.Goods_No in ' + @goods
        + N') a group by Goods_No, ColorID';
    exec sp_executesql @sql, N'@warehouse varchar(50), @goods_no varchar(50), @delivery varchar(20), @sorting varchar(20)',
        @Warehouse_No, @Goods_No, @DeliveryID, @SortingID;
end
go
