create procedure {{.AppSchemaName}}.p_salesman_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @shop_id varchar(100) = '',
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end

    -- @orderby is accepted and not used: the assistants always come in the order of their names.
    declare @source nvarchar(300), @terms nvarchar(max), @order nvarchar(100)
    select @source = N'{{.AppSchemaName}}.v_salesman a', @order = N'a.name, a.id', @terms = N''
    if isnull(@shop_id, '') <> ''
        set @terms = N' and a.shop_id = ''' + replace(@shop_id, N'''', N'''''') + N''''
    {{template "first_list_new_report" .}}

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,state,married,mobile,sex,work_date,birthdate,shop_id,'
        + N'shop_code,shop_name,shop_abbrev,created_at,updated_at,avatar_url,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.code, a.name, a.state, '
        + N'a.married, a.mobile, a.sex, a.work_date, a.birthdate, a.shop_id, a.shop_code, a.shop_name, '
        + N'a.shop_abbrev, a.created_at, a.updated_at, a.avatar_url from ' + @table
        + N' t left join {{.AppSchemaName}}.v_salesman a on a.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
