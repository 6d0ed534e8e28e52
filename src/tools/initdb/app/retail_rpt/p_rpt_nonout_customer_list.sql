create procedure {{.AppSchemaName}}.p_rpt_nonout_customer_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The customers the user may see that received no posted delivery (type 1 or 2) of the chosen
    -- goods in the period; days are compared as days, so a delivery on the last day counts.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @where = N''{{template "list_filter_conditions" .}}

        set @sql = N'select row_number() over (order by a.id) id, a.id resid, a.avatar_url, a.code, a.abbrev, a.region_name,
                a.contact, a.mobile
            into ' + @table + N'
            from {{.AppSchemaName}}.v_customer a
            where not exists (select 1 from dbo.Delivery d with (nolock)
                inner join dbo.DeliveryGoods dg with (nolock) on dg.DeliveryID = d.DeliveryID
                inner join dbo.Goods g with (nolock) on g.Goods_No = dg.Goods_No
                where d.Customer_ID = a.id and d.[Type] in (1, 2) and d.Posted = 1' + @where + N')'
            + case when isnull(@ignoreright, 0) = 0 then N' and exists (select 1 from dbo.RightCust rc with (nolock)
                where rc.UserNo = @userid and (rc.Customer_ID = a.id or rc.Customer_ID = N''全部''))' else N'' end + N'
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
            {{template "list_filter_arguments" .}}, @userid
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, t.avatar_url, t.code, t.abbrev, t.region_name, t.contact, t.mobile'
    {{template "rpt_table_page" "t"}}
end
