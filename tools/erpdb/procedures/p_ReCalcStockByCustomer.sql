-- The stock of a shop (ERP customer) for one goods as of @EndDate, per colour in the size columns S1..S12:
-- the sum of its ledger rows (CStock, CStockDetail). The stand-in's ledger rows carry no day, so
-- every row counts whatever @EndDate says. The rows go into @DataTable, a global temporary table
-- the procedure makes (ColorID, S1..S12); a colour without ledger rows has none.
if object_id(N'dbo.p_ReCalcStockByCustomer', N'P') is null
    exec(N'create procedure dbo.p_ReCalcStockByCustomer as return 0')
go
alter procedure dbo.p_ReCalcStockByCustomer
    @Customer_ID varchar(50),
    @Goods_No varchar(50),
    @DataTable nvarchar(300),
    @EndDate varchar(10) = ''
as
begin
    set nocount on;
    if @DataTable is null or @DataTable not like N'##%' or quotename(@DataTable) is null
    begin
        raiserror(N'p_ReCalcStockByCustomer: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select d.ColorID, sum(isnull(d.S1, 0)) S1, sum(isnull(d.S2, 0)) S2, sum(isnull(d.S3, 0)) S3, '
             + N'sum(isnull(d.S4, 0)) S4, sum(isnull(d.S5, 0)) S5, sum(isnull(d.S6, 0)) S6, sum(isnull(d.S7, 0)) S7, '
             + N'sum(isnull(d.S8, 0)) S8, sum(isnull(d.S9, 0)) S9, sum(isnull(d.S10, 0)) S10, '
             + N'sum(isnull(d.S11, 0)) S11, sum(isnull(d.S12, 0)) S12 into ' + quotename(@DataTable)
             + N' from dbo.CStock s with (nolock) join dbo.CStockDetail d with (nolock) on d.StockCode = s.StockCode'
             + N' where s.Customer_ID = @place and s.Goods_No = @goods group by d.ColorID';
    exec sp_executesql @sql, N'@place varchar(50), @goods varchar(50)', @Customer_ID, @Goods_No;
end
go
