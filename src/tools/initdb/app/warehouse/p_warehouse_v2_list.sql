create procedure {{.AppSchemaName}}.p_warehouse_v2_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @contact varchar(100) = '',
    @tel varchar(100) = '',
    @mobile varchar(100) = '',
    @state int = -1,
    @regions varchar(100) = '',
    @for_select bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @list nvarchar(max), @item nvarchar(200),
        @pos int, @col_name nvarchar(200), @dir nvarchar(10), @view_names nvarchar(1000), @computed_names nvarchar(10),
        @order_names nvarchar(max), @money_names nvarchar(10), @order nvarchar(max), @fields nvarchar(max),
        @computed bit, @like_keywords varchar(102)

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    {{template "temp_name_check" "@regions"}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    -- The output columns: columns of the warehouse view, each written again as a quoted name.
    set @view_names = N',code,name,state,tel,contact,address,region,mobile,avatar_url,static_file_id,province,city,'
        + N'district,location_code,order_index,remark,cuserid,uuserid,created_at,updated_at,company_id,company_name,'
    set @computed_names = N','
    set @list = case when isnull(@rawoutfields, '') = ''
        then N'a.code,a.avatar_url,a.name,a.region,a.contact,a.tel,a.mobile,a.state' else @rawoutfields end + N','
    {{template "checked_rawoutfields" .}}
    set @money_names = N','
    {{template "checked_orderby" .}}

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if @order = N'' set @order = @fields
        set @like_keywords = '%' + isnull(@keywords, '') + '%'

        set @sql = N'select row_number() over (order by ' + @order + N', a.code) as id, a.code as resid, ' + @fields
            + N' into ' + @table + N' from {{.AppSchemaName}}.v_warehouse a with (nolock) where 1 = 1'
        {{template "warehouse_list_filters" .}}
        if isnull(@regions, '') <> ''
            set @sql = @sql + N' and a.region in (select id from ' + quotename(@regions) + N')'
        exec sp_executesql @sql,
            N'@like_keywords varchar(102), @code varchar(100), @name varchar(100), @contact varchar(100), @tel varchar(100), @mobile varchar(100), @state int, @userid varchar(100)',
            @like_keywords, @code, @name, @contact, @tel, @mobile, @state, @userid

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}
end
