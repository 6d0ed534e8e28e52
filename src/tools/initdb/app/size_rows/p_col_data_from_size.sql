create procedure {{.AppSchemaName}}.p_col_data_from_size
    @RowTable nvarchar(300),
    @ColTable nvarchar(300)
{{.WithEncryption}}
as
begin
    -- The ERP's p_GetColDataFromSize for the report procedures. The ERP procedure reads a size
    -- column of the row table for every size of the longest class of DictSize; a class made longer
    -- than the bill tables outside the server names columns that no bill line has. The row tables
    -- hold the size columns the bill tables have (at most the longest class); the columns past
    -- them are added as zeros first, so that such a class reads as the columns the bill tables have.
    set nocount on
    declare @n int, @longest int, @k int, @sql nvarchar(max)
    select @longest = max(cnt) from (select count(*) cnt from dbo.DictSize group by Size_Class) s
    if isnull(@longest, 0) > 0
    begin
        {{template "size_count"}}
        set @k = isnull(@n, 0) + 1
        while @k <= @longest
        begin
            set @sql = N'alter table ' + quotename(@RowTable) + N' add '
                + quotename(N'S' + cast(@k as nvarchar(10))) + N' int not null default 0'
            exec sp_executesql @sql
            set @k = @k + 1
        end
    end
    exec dbo.p_GetColDataFromSize @RowTable = @RowTable, @ColTable = @ColTable
end
