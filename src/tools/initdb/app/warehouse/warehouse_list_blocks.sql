{{/*
What the two warehouse list procedures share: the filters of a new report over the view a
(v_warehouse) as text added to @sql, and the data rights of a select or of the option
warehouse_list_check_right. The procedure declares @sql and the filter parameters.
*/ -}}

{{- define "warehouse_list_filters"}}if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.code like @like_keywords or a.name like @like_keywords or a.contact like @like_keywords'
                + N' or a.mobile like @like_keywords or a.tel like @like_keywords)'
        if isnull(@code, '') <> '' set @sql = @sql + N' and a.code like ''%'' + @code + ''%'''
        if isnull(@name, '') <> '' set @sql = @sql + N' and a.name like ''%'' + @name + ''%'''
        if isnull(@contact, '') <> '' set @sql = @sql + N' and a.contact like ''%'' + @contact + ''%'''
        if isnull(@tel, '') <> '' set @sql = @sql + N' and a.tel like ''%'' + @tel + ''%'''
        if isnull(@mobile, '') <> '' set @sql = @sql + N' and a.mobile like ''%'' + @mobile + ''%'''
        if @state in (0, 1) set @sql = @sql + N' and a.state = @state'
        if @for_select = 1 or exists (select 1 from {{.AppSchemaName}}.option_setting with (nolock)
                                      where id = 'warehouse_list_check_right' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightWare r with (nolock) where r.UserNo = @userid'
                + N' and (r.Warehouse_No = a.id or r.Warehouse_No = N''全部''))'{{end -}}
