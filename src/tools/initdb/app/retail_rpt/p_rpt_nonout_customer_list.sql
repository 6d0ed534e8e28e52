create procedure {{.AppSchemaName}}.p_rpt_nonout_customer_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @goodses varchar(100) = '',
    @brands varchar(100) = '',
    @categories varchar(100) = '',
    @years varchar(100) = '',
    @seasons varchar(100) = '',
    @serieses varchar(100) = '',
    @styles varchar(100) = '',
    @suppliers varchar(100) = '',
    @manufacturers varchar(100) = '',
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
        set @where = N''
        if isnull(@date_begin, '') <> '' set @where = @where + N' and cast(d.Delivery_Date as date) >= cast(@date_begin as date)'
        if isnull(@date_end, '') <> '' set @where = @where + N' and cast(d.Delivery_Date as date) <= cast(@date_end as date)'
        if isnull(@goodses, '') <> '' set @where = @where + N' and g.Goods_No in (select id from ' + quotename(@goodses) + N')'
        if isnull(@brands, '') <> '' set @where = @where + N' and g.Brand in (select id from ' + quotename(@brands) + N')'
        if isnull(@categories, '') <> ''
            set @where = @where + N' and g.Category in (select id from ' + quotename(@categories) + N')'
        if isnull(@years, '') <> '' set @where = @where + N' and g.[Year] in (select id from ' + quotename(@years) + N')'
        if isnull(@seasons, '') <> '' set @where = @where + N' and g.Season in (select id from ' + quotename(@seasons) + N')'
        if isnull(@serieses, '') <> '' set @where = @where + N' and g.[Range] in (select id from ' + quotename(@serieses) + N')'
        if isnull(@styles, '') <> '' set @where = @where + N' and g.Pattern in (select id from ' + quotename(@styles) + N')'
        if isnull(@suppliers, '') <> ''
            set @where = @where + N' and g.Supply_No in (select id from ' + quotename(@suppliers) + N')'
        if isnull(@manufacturers, '') <> ''
            set @where = @where + N' and g.manufacturer in (select id from ' + quotename(@manufacturers) + N')'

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
        exec sp_executesql @sql, N'@date_begin varchar(100), @date_end varchar(100), @userid varchar(100)',
            @date_begin, @date_end, @userid
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, t.avatar_url, t.code, t.abbrev, t.region_name, t.contact, t.mobile'
    {{template "rpt_table_page" "t"}}
end
