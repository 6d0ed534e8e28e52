create procedure {{.AppSchemaName}}.p_custom_dpprice_setting_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max)
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') = ''
        then N'a.dptype, a.dptype_name, a.brand, a.category, a.series, a.item, a.multi, a.[add], a.[round], '
             + N'a.tail_num, a.cuser_name, a.created_at'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if isnull(@orderby, '') = ''
            set @orderby = @fields

        set @sql = N'select row_number() over (order by ' + @orderby + N', a.id) as id, a.id as resid, ' + @fields
            + N' into ' + @table + N' from (select s.*, u.UserName cuser_name, case'
            + N' when s.dptype = ''unit_price'' then N''吊牌价'''
            + N' when s.dptype like ''unit[_]price%'' and len(s.dptype) <= 12 and substring(s.dptype, 11, 2) in '
            + N'(''2'', ''3'', ''4'', ''5'', ''6'', ''7'', ''8'', ''9'', ''10'', ''11'', ''12'')'
            + N' then N''吊牌价'' + substring(s.dptype, 11, 2)'
            + N' else ''UNKNOWN'' end dptype_name'
            + N' from {{.AppSchemaName}}.custom_dpprice_setting s with (nolock)'
            + N' left join dbo.[Right] u with (nolock) on u.UserNo = s.cuserid) a where 1 = 1'
        {{- template "list_filter_conditions" .}}
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}', {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
