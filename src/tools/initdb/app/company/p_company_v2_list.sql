create procedure {{.AppSchemaName}}.p_company_v2_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @tel varchar(100) = '',
    @for_select bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @list nvarchar(max), @item nvarchar(200),
        @pos int, @col_name nvarchar(200), @dir nvarchar(10), @view_names nvarchar(200), @computed_names nvarchar(10),
        @order_names nvarchar(max), @money_names nvarchar(10), @order nvarchar(max), @fields nvarchar(max),
        @computed bit

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    -- The output columns: columns of the entry set, each written again as a quoted name.
    set @view_names = N',code,name,tel,address,'
    set @computed_names = N','
    set @list = case when isnull(@rawoutfields, '') = '' then N'a.name' else @rawoutfields end + N','
    {{template "checked_rawoutfields" .}}
    set @money_names = N','
    {{template "checked_orderby" .}}

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if @order = N'' set @order = @fields

        set @sql = N'select row_number() over (order by ' + @order + N', a.id) as id, a.id as resid, ' + @fields
            + N' into ' + @table + N' from (select rtrim(c.Company_ID) as id, rtrim(c.Company_ID) as code,'
            + N' c.Company_Na as name, c.Tel as tel, c.Address as address from dbo.Company c with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (c.Company_ID like ''%'' + @keywords + ''%'' or c.Company_Na like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> '' set @sql = @sql + N' and c.Company_ID like ''%'' + @code + ''%'''
        if isnull(@name, '') <> '' set @sql = @sql + N' and c.Company_Na like ''%'' + @name + ''%'''
        if isnull(@tel, '') <> '' set @sql = @sql + N' and c.Tel like ''%'' + @tel + ''%'''
        set @sql = @sql + N') a'
        exec sp_executesql @sql, N'@keywords varchar(100), @code varchar(100), @name varchar(100), @tel varchar(100)',
            @keywords, @code, @name, @tel

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}
end
