-- The third generation's name for p_getvipamount: the same Amount table for the members of @VipTable.
if object_id(N'dbo.p_vipgetamount', N'P') is null
    exec(N'create procedure dbo.p_vipgetamount as return 0')
go
alter procedure dbo.p_vipgetamount
    @VipTable nvarchar(300),
    @DataTable nvarchar(300)
as
begin
    set nocount on;
    exec dbo.p_getvipamount @VipTable = @VipTable, @DataTable = @DataTable;
end
