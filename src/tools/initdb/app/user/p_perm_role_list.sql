create procedure {{.AppSchemaName}}.p_perm_role_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    -- @orderby is accepted and not used: the roles always come in the order of their names.
    declare @source nvarchar(300), @terms nvarchar(max), @order nvarchar(100)
    select @source = N'{{.AppSchemaName}}.perm_role a with (nolock)', @order = N'a.name', @terms = N''
    {{template "first_list_new_report" .}}

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,name,isadmin,remark,state,created_at,updated_at,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.name, a.isadmin, a.remark, '
        + N'a.state, a.created_at, a.updated_at from ' + @table
        + N' t left join {{.AppSchemaName}}.perm_role a with (nolock) on a.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
