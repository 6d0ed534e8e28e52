create procedure {{.AppSchemaName}}.p_customer_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @shop_id varchar(100) = '',
    @brand_id varchar(100) = '',
    @version635 bit = 0,
    @for_select bit = 0,
    @usevantoq bit = 1,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @work nvarchar(300), @work_name nvarchar(300), @sql nvarchar(max),
        @page nvarchar(max), @list nvarchar(max), @item nvarchar(200), @pos int, @col_name nvarchar(200),
        @dir nvarchar(10), @page_names nvarchar(1000), @order_names nvarchar(200), @money_names nvarchar(100),
        @order nvarchar(max), @where nvarchar(max), @sort_money bit, @sort_days bit, @phone varchar(20),
        @rights bit, @brands bit, @result nvarchar(100), @ids nvarchar(400)

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @work_name = N'rr' + @rpttag + N'_tmp'
    set @work = N'{{.RptSchemaName}}.' + quotename(@work_name)

    if @erp_version = '635' set @version635 = 1
    else if isnull(@erp_version, '') <> '' set @version635 = 0

    -- Money and days are sorted on the report's own values (w), everything else on the view (a).
    set @order_names = N',updated_at,receivable_money,nonaccess_days,abbrev,name,code,'
    set @money_names = N',receivable_money,nonaccess_days,'
    {{template "checked_orderby" .}}
    set @sort_money = case when charindex(N'receivable_money', @order) > 0 then 1 else 0 end
    set @sort_days = case when charindex(N'nonaccess_days', @order) > 0 then 1 else 0 end
    if @sort_money = 1 set @show_receivable_money = 1

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@work"}}
        set @offset = 0
        {{template "customer_phone_rule" .}}
        set @rights = case when @for_select = 1 or exists (select 1 from {{.AppSchemaName}}.option_setting with (nolock)
                                where id = 'customer_list_check_right' and rtrim(content) = '1') then 1 else 0 end
        set @brands = case when @version635 = 1 then 0 else 1 end

        set @sql = N''
        {{- template "list_filter_conditions" .}}
        if isnull(@tag_id, '') <> ''
            set @sql = @sql + N' and exists (select 1 from {{.AppSchemaName}}.customer_tag g with (nolock)'
                + N' where g.customer_id = a.id and g.tag_id = @tag_id)'
        if isnull(@shop_id, '') <> '' set @sql = @sql + N' and a.shop_id = @shop_id'
        {{template "customer_list_terms" .}}
        set @where = N' from {{.AppSchemaName}}.v_customer a with (nolock) where 1 = 1' + @sql
        -- A salesman's own customers before those without a salesman.
        set @order = case when isnull(@salesman_id, '') <> '' then N'a.salesman_id desc, ' else N'' end
            + case when @order = N'' then N'a.name' else @order end + N', a.id'

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100),'
            + N' abbrev varchar(100), name varchar(100), salesman_id varchar(100), updated_at varchar(100),'
            + N' receivable_money decimal(18, 2) not null default 0, nonaccess_days int null default 0,'
            + N' stored_money decimal(18, 2) not null default 0)'
        exec sp_executesql @sql

        if @sort_money = 0 and @sort_days = 0 and @show_receivable_money = 0
        begin
            -- The identity numbers the rows in the order of the insert's select.
            set @sql = N'insert into ' + @table + N' (resid, abbrev, name, salesman_id, updated_at)'
                + N' select a.id, a.abbrev, a.name, a.salesman_id, convert(varchar(100), a.updated_at, 121)'
                + @where + N' order by ' + @order
            exec sp_executesql @sql,
                N'{{template "list_filter_declarations" .}}, @shop_id varchar(100), @brand_id varchar(100), @userid varchar(100)',
                {{template "list_filter_arguments" .}}, @shop_id, @brand_id, @userid
        end
        else
        begin
            set @sql = N'create table ' + @work + N' (id int identity(1, 1) not null primary key, resid varchar(100),'
                + N' customer_id varchar(100), abbrev varchar(100), name varchar(100), salesman_id varchar(100),'
                + N' updated_at varchar(100), receivable_money decimal(18, 2) not null default 0,'
                + N' nonaccess_days int null default 0, stored_money decimal(18, 2) not null default 0)'
            exec sp_executesql @sql
            set @sql = N'insert into ' + @work + N' (resid, customer_id, abbrev, name, salesman_id, updated_at)'
                + N' select a.id, a.id, a.abbrev, a.name, a.salesman_id, convert(varchar(100), a.updated_at, 121)'
                + @where
            exec sp_executesql @sql,
                N'{{template "list_filter_declarations" .}}, @shop_id varchar(100), @brand_id varchar(100), @userid varchar(100)',
                {{template "list_filter_arguments" .}}, @shop_id, @brand_id, @userid
            set @sql = N'create index idx_resid on ' + @work + N' (resid); create index idx_customer_id on ' + @work
                + N' (customer_id)'
            exec sp_executesql @sql

            if @show_receivable_money = 1
            begin
                set @ids = N'{{.RptSchemaName}}.' + @work_name
                {{template "customer_receivable_fill" .}}
            end
            if @sort_days = 1
            begin
                set @sql = N'update ' + @work + N' set nonaccess_days = {{.AppSchemaName}}.f_get_customer_nonaccess_days(resid, '''')'
                exec sp_executesql @sql
            end

            set @sql = N'insert into ' + @table + N' (resid, abbrev, name, salesman_id, updated_at, receivable_money,'
                + N' nonaccess_days) select w.resid, w.abbrev, w.name, w.salesman_id, w.updated_at, w.receivable_money,'
                + N' w.nonaccess_days from ' + @work + N' w left join {{.AppSchemaName}}.v_customer a with (nolock)'
                + N' on a.id = w.resid order by ' + @order
            exec sp_executesql @sql
            {{template "drop_table_when_present" "@work"}}
        end

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    if isnull(@columns, '') <> '' and charindex(N'is_self_shop', @columns) = 0
        set @columns = @columns + N',is_self_shop'
    set @page_names = N',rptid,id,ordidx,stored_money,code,abbrev,name,discount,state,region_name,salesman_id,'
        + N'salesman_name,contact,tel,mobile,opn_mode,is_self_shop,created_at,updated_at,avatar_url,category_name,'
        + N'category_filled,category_background_color,category_foreground_color,receivable_money,nonaccess_days,tags,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.stored_money, a.code, a.abbrev,'
        + N' a.name, a.discount, a.state, a.region_name, a.salesman_id, a.salesman_name, a.contact, a.tel, a.mobile,'
        + N' a.opn_mode, a.is_self_shop, a.created_at, a.updated_at, a.avatar_url, a.category_name, a.category_filled,'
        + N' a.category_background_color, a.category_foreground_color, '
        + case when @show_receivable_money = 1 then N't.receivable_money' else N'cast(0 as decimal(18, 2))' end
        + N' as receivable_money, '
        + case when @show_nonaccess_days = 0 then N'0'
               when @sort_days = 1 then N't.nonaccess_days'
               else N'{{.AppSchemaName}}.f_get_customer_nonaccess_days(t.resid, '''')' end
        + N' as nonaccess_days, '
        + case when @show_tags = 1 then N'g.tags' else N'''''' end + N' as tags from ' + @table
        + N' t left join {{.AppSchemaName}}.v_customer a with (nolock) on a.id = t.resid'
        + case when @show_tags = 1
               then N' left join {{.AppSchemaName}}.v_customer_tags g with (nolock) on g.customer_id = t.resid'
               else N'' end
        + N' where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
