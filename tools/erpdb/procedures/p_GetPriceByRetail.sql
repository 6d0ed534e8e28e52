-- A shop's retail prices of the goods listed in the Goods_No column of the existing table
-- @GoodsTable: the tag price at the shop customer's discount. Creates @DataTable (a global
-- temporary table) with goods_no and unitprice.
if object_id(N'dbo.p_GetPriceByRetail', N'P') is null
    exec(N'create procedure dbo.p_GetPriceByRetail as return 0')
go
alter procedure dbo.p_GetPriceByRetail
    @customer_id varchar(50),
    @GoodsTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @GoodsTable is null or @DataTable is null or @GoodsTable not like N'##%' or @DataTable not like N'##%'
       or quotename(@GoodsTable) is null or quotename(@DataTable) is null
    begin
        raiserror(N'p_GetPriceByRetail: invalid work table name', 16, 1);
        return;
    end

    declare @sql nvarchar(max);
    set @sql = N'select g.Goods_No goods_no, cast(g.UnitPrice * isnull(c.discount, 1) as decimal(18, 2)) unitprice'
        + N' into ' + quotename(@DataTable) + N' from dbo.Goods g with (nolock)'
        + N' left join dbo.Customer c with (nolock) on c.Customer_ID = @customer'
        + N' where g.Goods_No in (select Goods_No from ' + quotename(@GoodsTable) + N')';
    exec sp_executesql @sql, N'@customer varchar(50)', @customer_id;
end
go
