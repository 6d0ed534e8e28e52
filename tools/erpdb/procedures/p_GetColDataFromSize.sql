-- Turns rows with size columns into rows by size. @RowTable is an existing global temporary table
-- with a goods number column (goods_no), the size
-- columns S1..Sn and any other columns; the procedure creates @ColTable with the row table's
-- columns other than the size columns plus [size] (the size that the goods' size class keeps in
-- that column, DictSize) and quantity, one row per size of the goods' class (zero quantities
-- included). The caller drops both tables.
if object_id(N'dbo.p_GetColDataFromSize', N'P') is null
    exec(N'create procedure dbo.p_GetColDataFromSize as return 0')
go
alter procedure dbo.p_GetColDataFromSize
    @RowTable nvarchar(300),
    @ColTable nvarchar(300)
as
begin
    set nocount on;
    -- Both names reach the statement text only quoted; QUOTENAME gives NULL past 128 characters.
    if @RowTable is null or @ColTable is null or @RowTable not like N'##%' or @ColTable not like N'##%'
       or quotename(@RowTable) is null or quotename(@ColTable) is null
    begin
        raiserror(N'p_GetColDataFromSize: invalid work table name', 16, 1);
        return;
    end
    if object_id(N'tempdb..' + @RowTable) is null
    begin
        raiserror(N'p_GetColDataFromSize: %s does not exist', 16, 1, @RowTable);
        return;
    end

    -- The size columns are named from DictSize; the row table's other columns go over with r.*.
    declare @n int, @k int, @field nvarchar(10), @cases nvarchar(max), @sql nvarchar(max);
    select @n = max(cnt) from (select count(*) cnt from dbo.DictSize group by Size_Class) a;
    set @k = 1;
    set @cases = N'';
    while @k <= isnull(@n, 0)
    begin
        set @field = N'S' + cast(@k as nvarchar(10));
        if exists (select 1 from dbo.DictSize where FieldName = @field)
            set @cases = @cases + N' when ' + quotename(@field, '''') + N' then r.' + quotename(@field);
        set @k = @k + 1;
    end

    if @cases = N''
        set @sql = N'select r.*, cast(null as varchar(20)) [size], cast(null as int) quantity into '
                 + quotename(@ColTable) + N' from ' + quotename(@RowTable) + N' r where 1 = 0';
    else
        set @sql = N'select r.*, d.[size], case d.FieldName' + @cases + N' end quantity into '
                 + quotename(@ColTable) + N' from ' + quotename(@RowTable) + N' r'
                 + N' inner join dbo.Goods g on g.Goods_No = r.goods_no'
                 + N' inner join dbo.DictSize d on d.Size_Class = g.Size_Class';
    exec sp_executesql @sql;

    -- The size columns went over with r.*; the result holds the sizes as rows only.
    set @k = 1;
    while @k <= 64
    begin
        set @field = N'S' + cast(@k as nvarchar(10));
        if col_length(N'tempdb..' + @ColTable, @field) is not null
        begin
            set @sql = N'alter table ' + quotename(@ColTable) + N' drop column ' + quotename(@field);
            exec sp_executesql @sql;
        end
        set @k = @k + 1;
    end
end
go
