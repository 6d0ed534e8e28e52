create procedure {{.AppSchemaName}}.p_company_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @tel varchar(100) = '',
    @for_select bit = 0
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "goods_dict_first_start" .}}
    {{template "temp_name_check" "@resdata"}}

    if @reset = 1
    begin
        {{template "goods_dict_first_new_report" .}}

        -- The identity numbers the companies in code order.
        set @sql = N'insert into ' + @table + N' (resid) select rtrim(c.Company_ID) from dbo.Company c with (nolock) where 1 = 1'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (c.Company_ID like ''%'' + @keywords + ''%'' or c.Company_Abv like ''%'' + @keywords + ''%'''
                + N' or c.Company_Na like ''%'' + @keywords + ''%'' or c.Tel like ''%'' + @keywords + ''%'''
                + N' or c.Address like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> '' set @sql = @sql + N' and c.Company_ID like ''%'' + @code + ''%'''
        if isnull(@name, '') <> '' set @sql = @sql + N' and c.Company_Na like ''%'' + @name + ''%'''
        if isnull(@tel, '') <> '' set @sql = @sql + N' and c.Tel like ''%'' + @tel + ''%'''
        set @sql = @sql + N' order by c.Company_ID'
        exec sp_executesql @sql, N'@keywords varchar(100), @code varchar(100), @name varchar(100), @tel varchar(100)',
            @keywords, @code, @name, @tel

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page_names = N',rptid,id,ordidx,code,name,tel,address,'
    {{template "goods_dict_page_columns" .}}

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, c.Company_ID as code, '
        + N'c.Company_Na as name, c.Tel as tel, c.Address as address from ' + @table
        + N' t left join dbo.Company c with (nolock) on c.Company_ID = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
