-- The usable stock of shops (ERP customers) per goods and colour in the size columns S1..S12: the
-- stand-in holds nothing back for a shop, so it is the shop's ledger stock (CStock, CStockDetail).
-- For one shop (@Customer_ID) or the shops of @CustomerTable (column customer_id), with one goods
-- (@Goods_No) or the goods of @GoodsTable (column goods_no); the rows go into @DataTable, a global
-- temporary table the procedure makes (goods_no, customer_id, colorid, s1..s12).
if object_id(N'dbo.p_GetUsableStockByCustomer', N'P') is null
    exec(N'create procedure dbo.p_GetUsableStockByCustomer as return 0')
go
alter procedure dbo.p_GetUsableStockByCustomer
    @Customer_ID varchar(50) = '',
    @CustomerTable nvarchar(300) = null,
    @Goods_No varchar(50) = null,
    @GoodsTable nvarchar(300) = null,
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
       or (@CustomerTable is not null and quotename(@CustomerTable) is null)
       or (@GoodsTable is not null and quotename(@GoodsTable) is null)
    begin
        raiserror(N'p_GetUsableStockByCustomer: invalid work table name', 16, 1);
        return;
    end
    create table #c (customer_id varchar(50) primary key);
    create table #g (goods_no varchar(50) primary key);
    declare @sql nvarchar(max);
    if @CustomerTable is null
        insert into #c (customer_id) values (@Customer_ID);
    else
    begin
        set @sql = N'insert into #c (customer_id) select distinct customer_id from ' + quotename(@CustomerTable);
        exec sp_executesql @sql;
    end
    if @GoodsTable is null
        insert into #g (goods_no) values (@Goods_No);
    else
    begin
        set @sql = N'insert into #g (goods_no) select distinct goods_no from ' + quotename(@GoodsTable);
        exec sp_executesql @sql;
    end
    set @sql = N'select s.Goods_No goods_no, s.Customer_ID customer_id, d.ColorID colorid, sum(isnull(d.S1, 0)) s1, sum(isnull(d.S2, 0)) s2, '
             + N'sum(isnull(d.S3, 0)) s3, sum(isnull(d.S4, 0)) s4, sum(isnull(d.S5, 0)) s5, sum(isnull(d.S6, 0)) s6, '
             + N'sum(isnull(d.S7, 0)) s7, sum(isnull(d.S8, 0)) s8, sum(isnull(d.S9, 0)) s9, sum(isnull(d.S10, 0)) s10, '
             + N'sum(isnull(d.S11, 0)) s11, sum(isnull(d.S12, 0)) s12 into ' + quotename(@DataTable)
             + N' from dbo.CStock s with (nolock) join dbo.CStockDetail d with (nolock) on d.StockCode = s.StockCode'
             + N' where s.Customer_ID in (select customer_id from #c) and s.Goods_No in (select goods_no from #g)'
             + N' group by s.Goods_No, s.Customer_ID, d.ColorID';
    exec sp_executesql @sql;
end
go
