-- The ERP's numbering of new bills: the bill letter and the zone of this database padded to four
-- characters, then six digits one above the largest number of that prefix. The prefix stays locked
-- until the caller's transaction ends, so that two saves never get the same number.
if object_id(N'dbo.pn_GetMaxBillIdByCustomerID', N'P') is null
    exec(N'create procedure dbo.pn_GetMaxBillIdByCustomerID as return 0')
go
alter procedure dbo.pn_GetMaxBillIdByCustomerID
    @Prefix varchar(10),
    @TableName sysname,
    @FieldName sysname,
    @Customer_ID varchar(50) = '',
    @MaxBillID varchar(30) output
as
begin
    set nocount on;
    declare @zone varchar(50), @pre varchar(10), @max int, @sql nvarchar(max), @r int;
    -- The names stand in the statement text quoted; QUOTENAME gives NULL for what it cannot quote.
    if quotename(@TableName) is null or quotename(@FieldName) is null
    begin
        raiserror(N'pn_GetMaxBillIdByCustomerID: invalid table or column name', 16, 1);
        return;
    end
    select @zone = upper(ltrim(rtrim([data]))) from dbo.[options] where [name] = 'zone';
    set @pre = case when isnull(@zone, '') = '' then @Prefix + '000'
                    else left(@Prefix + @zone + '0000', 4) end;
    if @@trancount > 0
    begin
        declare @resource nvarchar(255) = N'vantoq:billid:' + @TableName + N':' + @pre;
        exec @r = sp_getapplock @Resource = @resource, @LockMode = 'Exclusive',
                  @LockOwner = 'Transaction', @LockTimeout = 30000;
        if @r < 0
        begin
            raiserror(N'bill number lock timed out', 16, 1);
            return;
        end
    end
    set @sql = N'select @max = max(cast(right(' + quotename(@FieldName) + N', 6) as int)) from dbo.'
             + quotename(@TableName) + N' with (updlock, holdlock) where len(' + quotename(@FieldName)
             + N') = 10 and ' + quotename(@FieldName) + N' like @like';
    declare @like varchar(20) = @pre + '%';
    exec sp_executesql @sql, N'@like varchar(20), @max int output', @like = @like, @max = @max output;
    set @MaxBillID = @pre + right('000000' + cast(isnull(@max, 0) + 1 as varchar(10)), 6);
end
go
