{{/*
What the list procedures share: the checks of the names that callers pass; and the customer lists'
terms of a new report's selection over the customer view a that the filter declarations leave to
the procedure (keywords by the phone rule, brands, data rights), added to @sql. The
procedure declares @sql, @item, @pos, @list, @col_name, @dir and the filter parameters.
*/ -}}

{{- /* A table name that a caller passes (a page target, an id table) goes into statements: only
the names the server makes, "##" and 32 lower-case hexadecimal digits, pass. The dot is the
variable. */ -}}
{{define "temp_name_check"}}if isnull({{.}}, '') <> '' and (len({{.}}) <> 34 or left({{.}}, 2) <> '##'
        or substring({{.}}, 3, 32) like '%[^0-9a-f]%')
    begin
        raiserror(N'无效的表名: %s', 16, 1, {{.}})
        return
    end{{end -}}

{{- /* @orderby as the runner writes it ("a.<name> asc", "a.\"<name>\" desc", …): each item's
name must stand in @order_names (",name,…,"); @order gets them again as
"<prefix>[name] asc|desc", the prefix of @money_names (",name,…,") being "w." and of the
others "a.". Any other item fails the call. */ -}}
{{define "checked_orderby"}}set @order = N''
    if isnull(@orderby, '') <> ''
    begin
        set @list = @orderby + N','
        while len(@list) > 0
        begin
            set @pos = charindex(N',', @list)
            set @item = ltrim(rtrim(left(@list, @pos - 1)))
            set @list = substring(@list, @pos + 1, len(@list))
            if @item = N'' continue
            set @dir = N' asc'
            if right(@item, 5) = N' desc' set @dir = N' desc'
            if right(@item, len(@dir)) = @dir set @item = rtrim(left(@item, len(@item) - len(@dir)))
            if left(@item, 2) = N'a.' set @item = substring(@item, 3, len(@item))
            set @col_name = replace(@item, N'"', N'')
            if charindex(N',' + @col_name + N',', @order_names) = 0 or @col_name = N''
            begin
                raiserror(N'无效的排序字段: %s', 16, 1, @item)
                return
            end
            set @order = @order + case when @order = N'' then N'' else N', ' end
                + case when charindex(N',' + @col_name + N',', @money_names) > 0 then N'w.' else N'a.' end
                + quotename(@col_name) + @dir
        end
    end{{end -}}

{{- /* The terms of a new report that the procedure writes itself. @phone holds the phone test
of the keywords ("=", "like", "beginlike", "endlike"); @rights 1 applies the data rights; @brands
1 the brand filter. */ -}}
{{define "customer_list_terms"}}if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.code like ''%'' + @keywords + ''%'' or a.abbrev like ''%'' + @keywords + ''%'''
                + N' or a.name like ''%'' + @keywords + ''%'' or a.contact like ''%'' + @keywords + ''%'''
                + N' or isnull(a.fax, '''') like ''%'' + @keywords + ''%'''
                + case @phone
                    when 'like' then N' or a.mobile like ''%'' + @keywords + ''%'' or a.tel like ''%'' + @keywords + ''%'' or a.tel1 like ''%'' + @keywords + ''%'''
                    when 'beginlike' then N' or a.mobile like @keywords + ''%'' or a.tel like @keywords + ''%'' or a.tel1 like @keywords + ''%'''
                    when 'endlike' then N' or a.mobile like ''%'' + @keywords or a.tel like ''%'' + @keywords or a.tel1 like ''%'' + @keywords'
                    else N' or a.mobile = @keywords or a.tel = @keywords or a.tel1 = @keywords' end
                + N')'
        if isnull(@brand_id, '') <> '' and @brands = 1
            set @sql = @sql + N' and (not exists (select 1 from dbo.CustBrand b with (nolock) where b.Customer_ID = a.id)'
                + N' or exists (select 1 from dbo.CustBrand b with (nolock) where b.Customer_ID = a.id and b.Brand = @brand_id))'
        if @rights = 1
            set @sql = @sql + N' and exists (select 1 from dbo.RightCust r with (nolock) where r.UserNo = @userid'
                + N' and (r.Customer_ID = a.id or r.Customer_ID = N''全部''))'{{end -}}

{{- /* The keywords' phone rule of the option keywords_mobile_rule, into @phone. */ -}}
{{define "customer_phone_rule"}}set @phone = isnull((select top 1 rtrim(content) from {{.AppSchemaName}}.option_setting with (nolock)
                       where id = 'keywords_mobile_rule'), '')
        if @phone not in ('like', 'beginlike', 'endlike') set @phone = '='{{end -}}

{{- /* The receivable of each customer of the work table @work (its name as the receivable
procedures take it in @ids; column customer_id) into its receivable_money: the application's
receivable (@usevantoq 1) or the ERP's account. The result goes through a ## table of its own,
dropped afterwards. */ -}}
{{define "customer_receivable_fill"}}set @result = N'##' + lower(replace(cast(newid() as varchar(36)), '-', ''))
            if @usevantoq = 1
            begin
                if @erp_version in ('635', '820')
                    exec {{.AppSchemaName}}.p_customer_receivable_money_635820 @customer_ids_table = @ids,
                        @customer_id_field = 'customer_id', @result_table = @result
                else
                    exec {{.AppSchemaName}}.p_customer_receivable_money @customer_ids_table = @ids,
                        @customer_id_field = 'customer_id', @result_table = @result
                set @sql = N'update w set receivable_money = r.amount from ' + @work + N' w inner join '
                    + quotename(@result) + N' r on r.id = w.customer_id'
            end
            else
            begin
                if @erp_version in ('635', '820')
                    exec dbo.p_GetCustomerAccount @customer_id = '', @CustomerTable = @ids, @DataTable = @result,
                        @AutoGetSaveDate = 1
                else
                    exec dbo.pn_GetCustomerAccount @customer_id = '', @CustomerTable = @ids, @DataTable = @result,
                        @AutoGetSaveDate = 1
                set @sql = N'create index idx_customer_id on ' + quotename(@result) + N' (Customer_ID); '
                    + N'update w set receivable_money = r.YsAmount from ' + @work + N' w inner join '
                    + quotename(@result) + N' r on r.Customer_ID = w.customer_id'
            end
            exec sp_executesql @sql
            if object_id(N'tempdb..' + @result) is not null
            begin
                set @sql = N'drop table ' + quotename(@result)
                exec sp_executesql @sql
            end{{end -}}

{{- /* The text of the expression given in place of the dot as the inside of a JSON string: the
backslash written as \u005c, the quote and the control characters escaped. */ -}}
{{define "json_escaped"}}replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace({{.}}, '\', '\u005c'), '"', '\"'), char(1), '\u0001'), char(2), '\u0002'), char(3), '\u0003'), char(4), '\u0004'), char(5), '\u0005'), char(6), '\u0006'), char(7), '\u0007'), char(8), '\b'), char(9), '\t'), char(10), '\n'), char(11), '\u000b'), char(12), '\f'), char(13), '\r'), char(14), '\u000e'), char(15), '\u000f'), char(16), '\u0010'), char(17), '\u0011'), char(18), '\u0012'), char(19), '\u0013'), char(20), '\u0014'), char(21), '\u0015'), char(22), '\u0016'), char(23), '\u0017'), char(24), '\u0018'), char(25), '\u0019'), char(26), '\u001a'), char(27), '\u001b'), char(28), '\u001c'), char(29), '\u001d'), char(30), '\u001e'), char(31), '\u001f'){{end -}}

{{- /* @rawoutfields as the runner writes it, in @list with a comma after it ("a.code,a."tel","):
each name must stand in @view_names or @computed_names (",name,...,"); @fields gets them again as
"a.[name]", @order_names lists them (",name,...,") and @computed is 1 when one is computed. Any
other name fails the call. */ -}}
{{define "checked_rawoutfields"}}set @fields = N''
    set @order_names = N','
    set @computed = 0
    while len(@list) > 0
    begin
        set @pos = charindex(N',', @list)
        set @item = ltrim(rtrim(left(@list, @pos - 1)))
        set @list = substring(@list, @pos + 1, len(@list))
        if @item = N'' continue
        if left(@item, 2) = N'a.' set @item = substring(@item, 3, len(@item))
        set @col_name = replace(@item, N'"', N'')
        if @col_name = N'' or (charindex(N',' + @col_name + N',', @view_names) = 0
                               and charindex(N',' + @col_name + N',', @computed_names) = 0)
        begin
            raiserror(N'无效的输出字段: %s', 16, 1, @item)
            return
        end
        set @fields = @fields + case when @fields = N'' then N'' else N', ' end + N'a.' + quotename(@col_name)
        set @order_names = @order_names + @col_name + N','
        if charindex(N',' + @col_name + N',', @computed_names) > 0 set @computed = 1
    end{{end -}}
