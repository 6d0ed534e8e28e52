create procedure {{.AppSchemaName}}.p_warehouse_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @contact varchar(100) = '',
    @tel varchar(100) = '',
    @mobile varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @version635 bit = 0,
    @for_select bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}
    declare @like_keywords varchar(102), @created_from datetime, @created_to datetime
    set @like_keywords = '%' + isnull(@keywords, '') + '%'

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- Whole days: a warehouse without its own row has no creation time and fails both.
        if isnull(@created_begin, '') <> '' set @created_from = convert(datetime, @created_begin, 120)
        if isnull(@created_end, '') <> '' set @created_to = dateadd(day, 1, convert(datetime, @created_end, 120))
        set @sql = N'insert into ' + @table + N' (resid) select a.id from {{.AppSchemaName}}.v_warehouse a with (nolock) where 1 = 1'
        {{template "warehouse_list_filters" .}}
        if @created_from is not null set @sql = @sql + N' and a.created_at >= @created_from'
        if @created_to is not null set @sql = @sql + N' and a.created_at < @created_to'
        set @sql = @sql + N' order by a.code'
        exec sp_executesql @sql,
            N'@like_keywords varchar(102), @code varchar(100), @name varchar(100), @contact varchar(100), @tel varchar(100), @mobile varchar(100), @state int, @userid varchar(100), @created_from datetime, @created_to datetime',
            @like_keywords, @code, @name, @contact, @tel, @mobile, @state, @userid, @created_from, @created_to

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,contact,tel,mobile,avatar_url,state,remark,created_at,updated_at,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.code, a.name, a.contact, a.tel, '
        + N'a.mobile, a.avatar_url, a.state, a.remark, a.created_at, a.updated_at from ' + @table
        + N' t left join {{.AppSchemaName}}.v_warehouse a with (nolock) on a.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
