create procedure {{.AppSchemaName}}.p_goods_base_size_group_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = '',
    @size_name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- Each class once that has a size row passing every filter, in class order.
        set @sql = N'insert into ' + @table + N' (resid) select s.Size_Class from dbo.DictSize s with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (s.Size_Class like ''%'' + @keywords + ''%'' or s.[Size] like ''%'' + @keywords + ''%'')'
        if isnull(@name, '') <> ''
            set @sql = @sql + N' and s.Size_Class like ''%'' + @name + ''%'''
        if isnull(@size_name, '') <> ''
            set @sql = @sql + N' and s.[Size] like ''%'' + @size_name + ''%'''
        set @sql = @sql + N' group by s.Size_Class order by s.Size_Class'
        exec sp_executesql @sql, N'@keywords varchar(100), @name varchar(100), @size_name varchar(100)',
            @keywords, @name, @size_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    set @page_names = N',rptid,id,ordidx,code,name,sizes,state,'
    set @page = N't.resid as code, t.resid as name, v.sizes, cast(1 as int) as state'
    set @page_join = N' left join {{.AppSchemaName}}.v_goods_base_size_group v on v.id = t.resid'
    {{template "goods_dict_first_page" .}}
end
