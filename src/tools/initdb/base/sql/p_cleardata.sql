create procedure {{.AppSchemaName}}.p_cleardata
{{.WithEncryption}}
as
begin
    set nocount on

    declare @schema sysname, @name sysname, @id varchar(100), @ord int, @sql nvarchar(600)
    set @schema = N'{{.RptSchemaName}}'

    -- Result tables older than three hours go, whether or not a client still reads them.
    declare stale_tables cursor local static read_only for
        select t.name
        from sys.tables t
        where t.schema_id = schema_id(@schema)
          and t.create_date <= dateadd(hour, -3, getdate())
    open stale_tables
    fetch next from stale_tables into @name
    while @@fetch_status = 0
    begin
        if object_id(quotename(@schema) + N'.' + quotename(@name), 'U') is not null
        begin
            set @sql = N'drop table ' + quotename(@schema) + N'.' + quotename(@name)
            exec sp_executesql @sql
        end
        fetch next from stale_tables into @name
    end
    close stale_tables
    deallocate stale_tables

    -- Runs nobody has read for five hours lose their table, their row and their work tables.
    declare @tables table (ord int not null, name sysname not null)
    declare idle_runs cursor local static read_only for
        select rtrim(id)
        from {{.AppSchemaName}}.rpttable
        where cast(accessed_at as datetime) <= dateadd(hour, -5, getdate())
    open idle_runs
    fetch next from idle_runs into @id
    while @@fetch_status = 0
    begin
        set @name = N'r' + @id
        if object_id(quotename(@schema) + N'.' + quotename(@name), 'U') is not null
        begin
            set @sql = N'drop table ' + quotename(@schema) + N'.' + quotename(@name)
            exec sp_executesql @sql
        end

        delete from {{.AppSchemaName}}.rpttable where id = @id

        delete from @tables
        insert into @tables (ord, name)
        values (1, N'r' + @id + N'_tmp'), (2, N'rr' + @id + N'_tmp'),
               (3, N'r' + @id + N'_tmp1'), (4, N'rr' + @id + N'_tmp1'),
               (5, N'r' + @id + N'_tmp2'), (6, N'rr' + @id + N'_tmp2'),
               (7, N'r' + @id + N'_detail'), (8, N'r' + @id + N'_detail1'),
               (9, N'r' + @id + N'_detail2'), (10, N'r' + @id + N'_detail3')
        select @ord = min(ord) from @tables
        while @ord is not null
        begin
            select @name = name from @tables where ord = @ord
            if object_id(quotename(@schema) + N'.' + quotename(@name), 'U') is not null
            begin
                set @sql = N'drop table ' + quotename(@schema) + N'.' + quotename(@name)
                exec sp_executesql @sql
            end
            select @ord = min(ord) from @tables where ord > @ord
        end

        fetch next from idle_runs into @id
    end
    close idle_runs
    deallocate idle_runs
end
