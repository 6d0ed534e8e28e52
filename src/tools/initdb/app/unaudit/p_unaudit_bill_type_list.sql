create procedure {{.AppSchemaName}}.p_unaudit_bill_type_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The bill kinds an un-audit may be applied for, in display order.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100),
            name varchar(100), route_page_name varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, name, route_page_name)
            select k.id, k.name, k.route_page_name
            from {{.AppSchemaName}}.unaudit_bill_type k
            where 1 = 1'
        {{- template "list_filter_conditions" .}}
        set @sql = @sql + N' order by k.order_index'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}', {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.resid as code, t.id as ordidx, t.name, t.route_page_name'
    {{template "rpt_table_page" "t"}}
end
