-- The members' points: one point per whole unit of the member's posted retail sales.
-- @VipTable names a table with a vip column; the procedure creates @DataTable (a global temporary
-- table) with one row per member: vip, IntegralAmount.
if object_id(N'dbo.p_getvipintegral', N'P') is null
    exec(N'create procedure dbo.p_getvipintegral as return 0')
go
alter procedure dbo.p_getvipintegral
    @VipTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @VipTable is null or @DataTable is null or @DataTable not like N'##%'
       or quotename(@VipTable) is null or quotename(@DataTable) is null
    begin
        raiserror(N'p_getvipintegral: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select t.vip, floor(isnull((select sum(g.DiscountPrice * g.Quantity) from dbo.vn_Check c '
        + N'inner join dbo.vn_CheckGoods g on g.CheckID = c.CheckID where c.Posted = 1 and c.vip_card = t.vip), 0)) '
        + N'IntegralAmount into ' + quotename(@DataTable) + N' from ' + quotename(@VipTable) + N' t';
    exec sp_executesql @sql;
end
