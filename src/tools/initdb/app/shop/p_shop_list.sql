create procedure {{.AppSchemaName}}.p_shop_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    -- Only the shops the caller holds a customer right to; @orderby is accepted and not used:
    -- the shops always come in the order of their codes.
    declare @source nvarchar(300), @terms nvarchar(max), @order nvarchar(100)
    select @source = N'{{.AppSchemaName}}.v_shop a', @order = N'a.code',
        @terms = N' and exists (select 1 from dbo.RightCust r with (nolock) where r.UserNo = @userid'
            + N' and (r.Customer_ID = a.code or r.Customer_ID = N''全部''))'
    {{template "first_list_new_report" .}}

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,abbrev,name,state,opn_mode,region_name,contact,tel,mobile,'
        + N'created_at,updated_at,avatar_url,remark,'
        + case when @show_managers = 1 then N'managers,' else N'' end
        + case when @show_clerks = 1 then N'clerks,' else N'' end
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, a.code, a.abbrev, a.name, '
        + N'a.state, a.opn_mode, a.region_name, a.contact, a.tel, a.mobile, a.created_at, a.updated_at, '
        + N'a.avatar_url, a.remark'
        + case when @show_managers = 1 then N', m.managers' else N'' end
        + case when @show_clerks = 1 then N', c.clerks' else N'' end
        + N' from ' + @table + N' t left join {{.AppSchemaName}}.v_shop a on a.id = t.resid'
        + case when @show_managers = 1
            then N' left join {{.AppSchemaName}}.v_shop_managers m on m.shop_id = t.resid' else N'' end
        + case when @show_clerks = 1
            then N' left join {{.AppSchemaName}}.v_shop_clerks c on c.shop_id = t.resid' else N'' end
        + N' where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
