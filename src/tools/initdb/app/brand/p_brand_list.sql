create procedure {{.AppSchemaName}}.p_brand_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- Only the brands the caller's brand rights grant; @orderby is accepted and not used.
        set @sql = N'insert into ' + @table + N' (resid) select a.id from {{.AppSchemaName}}.v_brand a where '
            + N'exists (select 1 from dbo.RightBrand r with (nolock) where r.UserNo = @userid and (r.Brand = a.id or r.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}
        set @sql = @sql + N' order by isnull(a.order_index, 0), a.name'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}', @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,avatar_url,static_file_id,website,remark,order_index,state,cuserid,uuserid,created_at,updated_at,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, t.resid as name, '
        + N'a.avatar_url, a.static_file_id, a.website, a.remark, a.order_index, a.state, a.cuserid, a.uuserid, '
        + N'a.created_at, a.updated_at from ' + @table
        + N' t left join {{.AppSchemaName}}.v_brand a on a.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
