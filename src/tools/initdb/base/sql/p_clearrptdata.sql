create procedure {{.AppSchemaName}}.p_clearrptdata
    @rptid varchar(100),
    @timeout int = 10
{{.WithEncryption}}
as
begin
    set nocount on

    declare @id varchar(100)
    -- accessed_at is compared as the wall-clock time it was written with, whatever
    -- offset the writer attached, because getdate() is wall-clock time too.
    select @id = rtrim(id)
    from {{.AppSchemaName}}.rpttable
    where id = @rptid
      and cast(accessed_at as datetime) <= dateadd(second, -isnull(@timeout, 10), getdate())
    if @id is null
        return

    declare @schema sysname, @name sysname, @ord int, @sql nvarchar(600)
    set @schema = N'{{.RptSchemaName}}'

    set @name = N'r' + @id
    if object_id(quotename(@schema) + N'.' + quotename(@name), 'U') is not null
    begin
        set @sql = N'drop table ' + quotename(@schema) + N'.' + quotename(@name)
        exec sp_executesql @sql
    end

    delete from {{.AppSchemaName}}.rpttable where id = @rptid

    declare @side table (ord int not null, name sysname not null)
    insert into @side (ord, name)
    values (1, N'r' + @id + N'_tmp'), (2, N'rr' + @id + N'_tmp'),
           (3, N'r' + @id + N'_tmp1'), (4, N'rr' + @id + N'_tmp1'),
           (5, N'r' + @id + N'_tmp2'), (6, N'rr' + @id + N'_tmp2')

    select @ord = min(ord) from @side
    while @ord is not null
    begin
        select @name = name from @side where ord = @ord
        if object_id(quotename(@schema) + N'.' + quotename(@name), 'U') is not null
        begin
            set @sql = N'drop table ' + quotename(@schema) + N'.' + quotename(@name)
            exec sp_executesql @sql
        end
        select @ord = min(ord) from @side where ord > @ord
    end
end
