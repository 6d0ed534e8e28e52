create procedure {{.AppSchemaName}}.p_goods_base_color_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- The colours in name order; the report keeps the code.
        set @sql = N'insert into ' + @table + N' (resid) select c.ColorID from dbo.DictColor c with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (c.ColorID like ''%'' + @keywords + ''%'' or c.Color like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> ''
            set @sql = @sql + N' and c.ColorID like ''%'' + @code + ''%'''
        if isnull(@name, '') <> ''
            set @sql = @sql + N' and c.Color like ''%'' + @name + ''%'''
        set @sql = @sql + N' order by c.Color, c.ColorID'
        exec sp_executesql @sql, N'@keywords varchar(100), @code varchar(100), @name varchar(100)',
            @keywords, @code, @name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    set @page_names = N',rptid,id,ordidx,code,name,state,'
    -- The name is read with the page: a colour deleted since the report was built reads ''.
    set @page = N't.resid as code, isnull(c.Color, '''') as name, cast(1 as int) as state'
    set @page_join = N' left join dbo.DictColor c with (nolock) on c.ColorID = t.resid'
    {{template "goods_dict_first_page" .}}
end
