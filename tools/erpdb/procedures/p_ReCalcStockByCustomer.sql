-- The stock of the goods of @GoodsTable (a table with a Goods_No column) in the shops of
-- @CustomerTable (a table with a Customer_ID column; @Customer_ID names one place instead when not empty), as
-- rows of Goods_No, ColorID and the size columns S1..S12 in @DataTable, a global temporary table
-- the procedure creates. @EndDate is the day of the stock; the stand-in's ledger has no days, so
-- every row counts whatever it names.
if object_id(N'dbo.p_ReCalcStockByCustomer', N'P') is null
    exec(N'create procedure dbo.p_ReCalcStockByCustomer as return 0')
go
alter procedure dbo.p_ReCalcStockByCustomer
    @Customer_ID varchar(50) = '',
    @CustomerTable nvarchar(300) = null,
    @GoodsTable nvarchar(300),
    @DataTable nvarchar(300),
    @EndDate varchar(10) = null
as
begin
    set nocount on;
    if @GoodsTable is null or @DataTable is null or @DataTable not like N'##%' or quotename(@GoodsTable) is null
       or quotename(@DataTable) is null or (@CustomerTable is not null and quotename(@CustomerTable) is null)
    begin
        raiserror(N'p_ReCalcStockByCustomer: invalid work table name', 16, 1);
        return;
    end
    create table #p (id varchar(50) primary key);
    if isnull(@Customer_ID, '') <> ''
        insert into #p (id) values (@Customer_ID);
    else if @CustomerTable is not null
    begin
        declare @ins nvarchar(max);
        set @ins = N'insert into #p (id) select distinct Customer_ID from ' + quotename(@CustomerTable);
        exec sp_executesql @ins;
    end
    create table #g (Goods_No varchar(50) primary key);
    declare @goods nvarchar(max);
    set @goods = N'insert into #g (Goods_No) select distinct Goods_No from ' + quotename(@GoodsTable);
    exec sp_executesql @goods;

    select s.Goods_No, d.ColorID, sum(d.S1) S1, sum(d.S2) S2, sum(d.S3) S3, sum(d.S4) S4, sum(d.S5) S5, sum(d.S6) S6, sum(d.S7) S7, sum(d.S8) S8, sum(d.S9) S9, sum(d.S10) S10, sum(d.S11) S11, sum(d.S12) S12
    into #r
    from dbo.CStock s with (nolock)
    inner join dbo.CStockDetail d with (nolock) on d.StockCode = s.StockCode
    where s.Customer_ID in (select id from #p) and s.Goods_No in (select Goods_No from #g)
    group by s.Goods_No, d.ColorID;

    declare @out nvarchar(max);
    set @out = N'select * into ' + quotename(@DataTable) + N' from #r';
    exec sp_executesql @out;
end
