create procedure {{.AppSchemaName}}.p_user_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    -- @orderby is accepted and not used: the users always come in the order of their names.
    declare @source nvarchar(300), @terms nvarchar(max), @order nvarchar(100)
    select @source = N'{{.AppSchemaName}}.v_user a', @order = N'a.name', @terms = N''
    if isnull(@role_id, '') <> ''
        set @terms = N' and exists (select 1 from {{.AppSchemaName}}.ztuser_role r with (nolock) where r.user_id = a.id and r.role_id = @role_id)'
    {{template "first_list_new_report" .}}

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,email,mobile,avatar_url,state,remark,created_at,updated_at,roles,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.code, a.name, a.email, '
        + N'a.mobile, a.avatar_url, a.state, a.remark, a.created_at, a.updated_at, r.roles from ' + @table
        + N' t left join {{.AppSchemaName}}.v_user a on a.id = t.resid'
        + N' left join {{.AppSchemaName}}.v_user_roles r on r.user_id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
