-- The members' stored balance: the posted top-ups of the member.
-- @VipTable names a table with a vip column; the procedure creates @DataTable (a global temporary
-- table) with one row per member: vip, Amount.
if object_id(N'dbo.p_getvipamount', N'P') is null
    exec(N'create procedure dbo.p_getvipamount as return 0')
go
alter procedure dbo.p_getvipamount
    @VipTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    if @VipTable is null or @DataTable is null or @DataTable not like N'##%'
       or quotename(@VipTable) is null or quotename(@DataTable) is null
    begin
        raiserror(N'p_getvipamount: invalid work table name', 16, 1);
        return;
    end
    declare @sql nvarchar(max);
    set @sql = N'select t.vip, isnull((select sum(a.Amount) from dbo.VipAddValue a where a.Posted = 1 and a.vip = t.vip), 0) '
        + N'Amount into ' + quotename(@DataTable) + N' from ' + quotename(@VipTable) + N' t';
    exec sp_executesql @sql;
end
