create procedure {{.AppSchemaName}}.p_unaudit_bill_type_list
    @userid varchar(100),
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @reset bit = 1,
    @columns varchar(max) = '',
    @orderby varchar(max) = '',
    @resdata varchar(100) = '',
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The bill kinds an un-audit may be applied for, in display order.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        if object_id(@table, N'U') is not null
        begin
            set @sql = N'drop table ' + @table
            exec sp_executesql @sql
        end
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100),
            name varchar(100), route_page_name varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, name, route_page_name)
            select k.id, k.name, k.route_page_name
            from {{.AppSchemaName}}.unaudit_bill_type k
            where (@keywords = '''' or k.name like ''%'' + @keywords + ''%'')
              and (@name = '''' or k.name like ''%'' + @name + ''%'')
            order by k.order_index'
        exec sp_executesql @sql, N'@keywords varchar(100), @name varchar(100)',
            @keywords = @keywords, @name = @name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.resid as code, t.id as ordidx, t.name,
            t.route_page_name
        from ' + @table + N' t
        where t.id > @offset
        order by t.id'
    set @sql = N'select ' + case when isnull(@columns, '') = '' then N'p.*' else N'p.rptid, p.ordidx, ' + @columns end
        + case when isnull(@resdata, '') = '' then N'' else N' into ' + quotename(@resdata) end
        + N' from (' + @page + N') p'
        + case when isnull(@resdata, '') = '' then N' order by p.rptid' else N'' end

    exec sp_executesql @sql, N'@limit int, @offset int', @limit, @offset
end
