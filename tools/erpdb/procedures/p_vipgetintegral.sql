-- The third generation's name for p_getvipintegral: the same IntegralAmount table for the members of @VipTable.
if object_id(N'dbo.p_vipgetintegral', N'P') is null
    exec(N'create procedure dbo.p_vipgetintegral as return 0')
go
alter procedure dbo.p_vipgetintegral
    @VipTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    exec dbo.p_getvipintegral @VipTable = @VipTable, @DataTable = @DataTable;
end
