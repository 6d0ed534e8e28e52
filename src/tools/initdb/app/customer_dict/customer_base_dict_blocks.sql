{{/*
The body of the list procedures of the customer categories and tags: an own table @dict_table
(qualified) of entries id, name, colours, fill, state and times. The procedure declares the list
parameters with @keywords, @name, @state, @created_begin and @created_end, and sets @dict_table
and @page_lock (the page's lock hint, or empty) before the block. The report numbers the entries
in name order whatever @orderby says.
*/ -}}

{{- define "customer_base_dict_list"}}{{template "goods_dict_first_start" .}}
    {{template "temp_name_check" "@resdata"}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- The identity numbers the entries in the order of the insert's select.
        set @sql = N'insert into ' + @table + N' (resid) select d.id from ' + @dict_table + N' d with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> '' set @sql = @sql + N' and d.name like ''%'' + @keywords + ''%'''
        if isnull(@name, '') <> '' set @sql = @sql + N' and d.name like ''%'' + @name + ''%'''
        if @state in (0, 1) set @sql = @sql + N' and d.state = @state'
        if isnull(@created_begin, '') <> ''
            set @sql = @sql + N' and convert(char(10), d.created_at, 120) >= @created_begin'
        if isnull(@created_end, '') <> ''
            set @sql = @sql + N' and convert(char(10), d.created_at, 120) <= @created_end'
        set @sql = @sql + N' order by d.name, d.id'
        exec sp_executesql @sql,
            N'@keywords varchar(100), @name varchar(100), @state int, @created_begin varchar(10), @created_end varchar(10)',
            @keywords, @name, @state, @created_begin, @created_end

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,name,background_color,foreground_color,filled,state,created_at,updated_at,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, d.name, d.background_color, '
        + N'd.foreground_color, d.filled, d.state, d.created_at, d.updated_at from ' + @table + N' t left join '
        + @dict_table + N' d' + @page_lock + N' on d.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}{{end -}}
