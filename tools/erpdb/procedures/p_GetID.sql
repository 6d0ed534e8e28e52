-- A new identifier (32 hexadecimal digits) through the one output parameter.
if object_id(N'dbo.p_GetID', N'P') is null
    exec(N'create procedure dbo.p_GetID as return 0')
go
alter procedure dbo.p_GetID
    @ID varchar(50) output
as
begin
    set nocount on;
    set @ID = replace(cast(newid() as varchar(36)), '-', '');
end
