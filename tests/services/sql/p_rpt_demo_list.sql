-- A list procedure for the report runner's tests, written to the list-procedure contract: it
-- builds kxrpt.r<tag> from the rows of rpt_demo_source on a reset and returns one page of it.
create procedure {{.AppSchemaName}}.p_rpt_demo_list
    @userid varchar(100),
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @reset bit = 1,
    @columns varchar(max) = '',
    @orderby varchar(max) = '',
    @resdata varchar(100) = '',
    @keywords varchar(100) = '',
    @codes varchar(100) = '',
    @erp_version varchar(50) = ''
as
begin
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

        set @sql = N'select row_number() over (order by '
            + case when isnull(@orderby, '') = '' then N'a.code' else @orderby + N', a.code' end
            + N') as id, a.code as resid, a.code, a.name, a.qty into ' + @table
            + N' from {{.AppSchemaName}}.rpt_demo_source a where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and a.name like N''%'' + @keywords + N''%'''
        if isnull(@codes, '') <> ''
            set @sql = @sql + N' and a.code in (select id from ' + quotename(@codes) + N')'
        exec sp_executesql @sql, N'@keywords varchar(100)', @keywords

        set @sql = N'create index ix_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    -- The page is a top read over the indexed id (no offset/fetch, which SQL Server 2008 lacks).
    -- Ordered by the table's own id: the page's column named id is resid.
    set @page = N'select top (@limit) t.id as rptid, t.id as ordidx, t.resid as id, t.code, t.name, t.qty from '
        + @table + N' t where t.id > @offset order by t.id'
    set @sql = N'select ' + case when isnull(@columns, '') = '' then N'p.*' else N'p.rptid, p.ordidx, ' + @columns end
        + case when isnull(@resdata, '') = '' then N'' else N' into ' + quotename(@resdata) end
        + N' from (' + @page + N') p'
        + case when isnull(@resdata, '') = '' then N' order by p.rptid' else N'' end

    exec sp_executesql @sql, N'@limit int, @offset int', @limit, @offset
end
