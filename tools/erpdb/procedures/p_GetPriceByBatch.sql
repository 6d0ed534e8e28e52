-- A wholesale customer's prices of the goods listed in the goods_no column of the existing table
-- @GoodsTable, under a plain price policy: DpPrice is the goods' tag price of the customer's tag
-- price type (Customer.DpPriceType, "吊牌价2" … "吊牌价12", else UnitPrice), UnitPrice that tag
-- price at the customer's discount, and the goods' own MaiPrice, buprice, puprice and qiprice.
-- Creates @DataTable (a global temporary table) with one row per goods.
if object_id(N'dbo.p_GetPriceByBatch', N'P') is null
    exec(N'create procedure dbo.p_GetPriceByBatch as return 0')
go
alter procedure dbo.p_GetPriceByBatch
    @Customer_ID varchar(50),
    @GoodsTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @GoodsTable is null or @DataTable is null or @GoodsTable not like N'##%' or @DataTable not like N'##%'
       or quotename(@GoodsTable) is null or quotename(@DataTable) is null
    begin
        raiserror(N'p_GetPriceByBatch: invalid work table name', 16, 1);
        return;
    end

    declare @sql nvarchar(max);
    set @sql = N'select g.Goods_No, p.DpPrice, cast(p.DpPrice * isnull(c.discount, 1) as decimal(18, 2)) UnitPrice,'
        + N' g.MaiPrice, g.buprice, g.puprice, g.qiprice into ' + quotename(@DataTable)
        + N' from dbo.Goods g with (nolock)'
        + N' left join dbo.Customer c with (nolock) on c.Customer_ID = @customer'
        + N' cross apply (select case c.DpPriceType'
        + N' when N''吊牌价2'' then g.DpPrice2 when N''吊牌价3'' then g.DpPrice3 when N''吊牌价4'' then g.DpPrice4'
        + N' when N''吊牌价5'' then g.DpPrice5 when N''吊牌价6'' then g.DpPrice6 when N''吊牌价7'' then g.DpPrice7'
        + N' when N''吊牌价8'' then g.DpPrice8 when N''吊牌价9'' then g.DpPrice9 when N''吊牌价10'' then g.DpPrice10'
        + N' when N''吊牌价11'' then g.DpPrice11 when N''吊牌价12'' then g.DpPrice12 else g.UnitPrice end DpPrice) p'
        + N' where g.Goods_No in (select goods_no from ' + quotename(@GoodsTable) + N')';
    exec sp_executesql @sql, N'@customer varchar(50)', @Customer_ID;
end
go
