create procedure {{.AppSchemaName}}.p_supplier_list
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
    @show_payable_money bit = 0,
    @group_id varchar(100) = '',
    @for_select bit = 0
{{.WithEncryption}}
as
begin
    -- The supplier list: the suppliers of v_supplier in code order in kxrpt.r<tag> on a reset,
    -- limited to the user's supplier rights in a select or under the option
    -- supplier_list_check_right; a page carries the payable balance only when it is asked for.
    -- @orderby is accepted and not used.
    set nocount on
    {{template "goods_dict_first_start" .}}
    declare @like_keywords varchar(102), @created_from datetime, @created_to datetime
    set @like_keywords = '%' + isnull(@keywords, '') + '%'

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- Whole days: a supplier without its own row has no creation time and fails both.
        if isnull(@created_begin, '') <> '' set @created_from = convert(datetime, @created_begin, 120)
        if isnull(@created_end, '') <> '' set @created_to = dateadd(day, 1, convert(datetime, @created_end, 120))
        set @sql = N'insert into ' + @table + N' (resid) select a.id from {{.AppSchemaName}}.v_supplier a with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.code like @like_keywords or a.name like @like_keywords or a.contact like @like_keywords'
                + N' or a.mobile like @like_keywords or a.tel like @like_keywords or isnull(a.fax, '''') like @like_keywords)'
        if isnull(@code, '') <> '' set @sql = @sql + N' and a.code like ''%'' + @code + ''%'''
        if isnull(@name, '') <> '' set @sql = @sql + N' and a.name like ''%'' + @name + ''%'''
        if isnull(@contact, '') <> '' set @sql = @sql + N' and a.contact like ''%'' + @contact + ''%'''
        if isnull(@tel, '') <> '' set @sql = @sql + N' and a.tel like ''%'' + @tel + ''%'''
        if isnull(@mobile, '') <> '' set @sql = @sql + N' and a.mobile like ''%'' + @mobile + ''%'''
        if @state in (0, 1) set @sql = @sql + N' and a.state = @state'
        if isnull(@group_id, '') <> '' set @sql = @sql + N' and a.group_id = @group_id'
        if @created_from is not null set @sql = @sql + N' and a.created_at >= @created_from'
        if @created_to is not null set @sql = @sql + N' and a.created_at < @created_to'
        if @for_select = 1 or exists (select 1 from {{.AppSchemaName}}.option_setting with (nolock)
                                      where id = 'supplier_list_check_right' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightSupply r with (nolock) where r.UserNo = @userid'
                + N' and (r.Supply_No = a.id or r.Supply_No = N''全部''))'
        set @sql = @sql + N' order by a.code'
        exec sp_executesql @sql,
            N'@like_keywords varchar(102), @code varchar(100), @name varchar(100), @contact varchar(100), @tel varchar(100), @mobile varchar(100), @state int, @group_id varchar(100), @userid varchar(100), @created_from datetime, @created_to datetime',
            @like_keywords, @code, @name, @contact, @tel, @mobile, @state, @group_id, @userid, @created_from, @created_to

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,contact,tel,mobile,avatar_url,state,remark,created_at,updated_at,group_name,payable_money,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.code, a.name, a.contact, a.tel, '
        + N'a.mobile, a.avatar_url, a.state, a.remark, a.created_at, a.updated_at, a.group_name, '
        + case when @show_payable_money = 1
               then N'{{.AppSchemaName}}.f_get_supplier_payable_money(a.id, '''')'
               else N'cast(0 as decimal(18, 2))' end + N' as payable_money from ' + @table
        + N' t left join {{.AppSchemaName}}.v_supplier a with (nolock) on a.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
