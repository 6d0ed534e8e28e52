create procedure {{.AppSchemaName}}.p_customer_v2_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @for_select bit = 0,
    @usevantoq bit = 1,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @work nvarchar(300), @work_name nvarchar(100), @sql nvarchar(max),
        @page nvarchar(max), @list nvarchar(max), @item nvarchar(200), @pos int, @col_name nvarchar(200),
        @dir nvarchar(10), @view_names nvarchar(2000), @computed_names nvarchar(200), @order_names nvarchar(max),
        @money_names nvarchar(10), @order nvarchar(max), @fields nvarchar(max), @work_fields nvarchar(max),
        @computed bit, @phone varchar(20), @rights bit, @brands bit, @result nvarchar(100), @ids nvarchar(400)

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    {{template "temp_name_check" "@tags"}}
    {{template "temp_name_check" "@groups"}}
    {{template "temp_name_check" "@categories"}}
    {{template "temp_name_check" "@sorts"}}
    {{template "temp_name_check" "@salesmans"}}
    {{template "temp_name_check" "@regions"}}
    {{template "temp_name_check" "@opn_modes"}}
    {{template "temp_name_check" "@provinces"}}
    {{template "temp_name_check" "@cities"}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    -- The output columns: columns of the customer view, or the four worked out for the report, each
    -- written again as a quoted name; any other name fails the call.
    set @view_names = N',code,name,abbrev,discount,credit,state,email,contact,tel,tel1,mobile,fax,province,city,'
        + N'district,address,remark,created_at,updated_at,salesman_id,salesman_name,shop_id,category_id,avatar_url,'
        + N'category_name,category_filled,category_background_color,category_foreground_color,group_id,group_name,'
        + N'sort_id,sort_name,region_id,region_name,opn_mode,is_self_shop,'
    set @computed_names = N',tags,receivable_money,nonaccess_days,nonpay_days,'
    set @list = case when isnull(@rawoutfields, '') = ''
        then N'a.avatar_url,a.code,a.abbrev,a.name,a.opn_mode,a.group_name,a.sort_name,a.region_name,a.category_name,'
             + N'a.salesman_name,a.contact,a.tel,a.mobile,a.state,a.credit,a.province,a.city,a.district,a."address",'
             + N'a.created_at,a.remark,a."tags",a."receivable_money",a."nonaccess_days",a."nonpay_days",a.is_self_shop'
        else @rawoutfields end + N','
    {{template "checked_rawoutfields" .}}
    -- The work table holds the computed columns as their placeholders.
    set @work_fields = replace(replace(replace(replace(@fields,
        N'a.[tags]', N'cast(N'''' as nvarchar(max)) as [tags]'),
        N'a.[receivable_money]', N'cast(0 as decimal(18, 2)) as [receivable_money]'),
        N'a.[nonaccess_days]', N'cast(null as int) as [nonaccess_days]'),
        N'a.[nonpay_days]', N'cast(null as int) as [nonpay_days]')

    set @money_names = N','
    {{template "checked_orderby" .}}

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        {{template "customer_phone_rule" .}}
        set @rights = case when @ignoreright = 1 then 0 else 1 end
        set @brands = case when @erp_version = '635' then 0 else 1 end

        set @sql = N''
        {{- template "list_filter_conditions" .}}
        if isnull(@opn_modes, '') <> '' set @sql = @sql + N' and a.opn_mode in (select id from ' + quotename(@opn_modes) + N')'
        if isnull(@regions, '') <> '' set @sql = @sql + N' and a.region_id in (select id from ' + quotename(@regions) + N')'
        if isnull(@groups, '') <> '' set @sql = @sql + N' and a.group_id in (select id from ' + quotename(@groups) + N')'
        if isnull(@categories, '') <> ''
            set @sql = @sql + N' and a.category_id in (select id from ' + quotename(@categories) + N')'
        if isnull(@sorts, '') <> '' set @sql = @sql + N' and a.sort_id in (select id from ' + quotename(@sorts) + N')'
        if isnull(@salesmans, '') <> ''
            set @sql = @sql + N' and a.salesman_id in (select id from ' + quotename(@salesmans) + N')'
        if isnull(@provinces, '') <> ''
            set @sql = @sql + N' and a.province in (select id from ' + quotename(@provinces) + N')'
        if isnull(@cities, '') <> '' set @sql = @sql + N' and a.city in (select id from ' + quotename(@cities) + N')'
        if isnull(@tags, '') <> ''
            set @sql = @sql + N' and exists (select 1 from {{.AppSchemaName}}.customer_tag g with (nolock)'
                + N' where g.customer_id = a.id and g.tag_id in (select id from ' + quotename(@tags) + N'))'
        {{template "customer_list_terms" .}}
        set @sql = N' from {{.AppSchemaName}}.v_customer a with (nolock) where 1 = 1' + @sql
        if @order = N'' set @order = @fields

        if @computed = 0
        begin
            set @sql = N'select row_number() over (order by ' + @order + N', a.code) as id, a.code as resid, ' + @fields
                + N' into ' + @table + @sql
            exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
                {{template "list_filter_arguments" .}}, @userid
        end
        else
        begin
            set @work_name = N'##' + lower(replace(cast(newid() as varchar(36)), '-', ''))
            set @work = quotename(@work_name)
            set @sql = N'select a.code as customer_id, ' + @work_fields + N' into ' + @work + @sql
            exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
                {{template "list_filter_arguments" .}}, @userid
            set @sql = N'create index idx_customer_id on ' + @work + N' (customer_id)'
            exec sp_executesql @sql

            if charindex(N',tags,', @order_names) > 0
            begin
                set @sql = N'update a set tags = n.tags from ' + @work + N' a inner join {{.AppSchemaName}}.v_customer_tag_names n'
                    + N' on n.customer_id = a.customer_id'
                exec sp_executesql @sql
            end
            if charindex(N',receivable_money,', @order_names) > 0
            begin
                set @ids = @work_name
                {{template "customer_receivable_fill" .}}
            end
            if charindex(N',nonaccess_days,', @order_names) > 0
            begin
                set @sql = N'update a set nonaccess_days = datediff(day, d.last_day, getdate()) from ' + @work + N' a'
                    + N' inner join (select Customer_ID, max(Delivery_Date) last_day from dbo.Delivery with (nolock)'
                    + N' where Posted = 1 and [Type] = 1 group by Customer_ID) d on d.Customer_ID = a.customer_id'
                exec sp_executesql @sql
            end
            if charindex(N',nonpay_days,', @order_names) > 0
            begin
                set @sql = N'update a set nonpay_days = datediff(day, d.last_day, getdate()) from ' + @work + N' a'
                    + N' inner join (select Customer_ID, max(Received_Date) last_day from dbo.Payment with (nolock)'
                    + N' where Posted = 1 group by Customer_ID) d on d.Customer_ID = a.customer_id'
                exec sp_executesql @sql
            end

            set @sql = N'select row_number() over (order by ' + @order + N', a.customer_id) as id, a.customer_id as resid, '
                + @fields + N' into ' + @table + N' from ' + @work + N' a'
            exec sp_executesql @sql
            if object_id(N'tempdb..' + @work_name) is not null
            begin
                set @sql = N'drop table ' + @work
                exec sp_executesql @sql
            end
        end

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}
end
