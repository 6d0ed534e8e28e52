create procedure {{.AppSchemaName}}.p_customer_address_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @customer_id varchar(100) = '',
    @address_id varchar(100) = '',
    @for_select bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @list nvarchar(max), @item nvarchar(200),
        @pos int, @col_name nvarchar(200), @dir nvarchar(10), @view_names nvarchar(200), @computed_names nvarchar(10),
        @order_names nvarchar(max), @money_names nvarchar(10), @order nvarchar(max), @fields nvarchar(max),
        @computed bit

    {{template "rpttag_check" .}}
    {{template "temp_name_check" "@resdata"}}
    -- The tag reaches the statements only as a quoted name.
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    -- The output columns: columns of the address rows, each written again as a quoted name; none
    -- given, the list's own four.
    set @view_names = N',customer_id,customer_code,customer_name,address_id,address,'
    set @computed_names = N','
    set @list = case when isnull(@rawoutfields, '') = ''
        then N'a.customer_code,a.customer_name,a.address_id,a.address' else @rawoutfields end + N','
    {{template "checked_rawoutfields" .}}
    set @money_names = N','
    {{template "checked_orderby" .}}

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if @order = N'' set @order = @fields

        set @sql = N'select row_number() over (order by ' + @order + N', a.id) as id, a.id as resid, ' + @fields
            + N' into ' + @table + N' from (select rtrim(c.Customer_ID) + '':==:'' + rtrim(d.addressid) as id,'
            + N' rtrim(c.Customer_ID) as customer_id, rtrim(c.Customer_ID) as customer_code,'
            + N' rtrim(c.abbrev) as customer_name, rtrim(d.addressid) as address_id, d.address'
            + N' from dbo.CustomerAddress d with (nolock)'
            + N' inner join dbo.Customer c with (nolock) on c.Customer_ID = d.customer_id where 1 = 1'
        if isnull(@keywords, '') <> '' set @sql = @sql + N' and d.address like ''%'' + @keywords + ''%'''
        if isnull(@customer_id, '') <> '' set @sql = @sql + N' and d.customer_id = @customer_id'
        if isnull(@address_id, '') <> '' set @sql = @sql + N' and d.addressid = @address_id'
        set @sql = @sql + N') a'
        exec sp_executesql @sql, N'@keywords varchar(100), @customer_id varchar(100), @address_id varchar(100)',
            @keywords, @customer_id, @address_id

        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.[', N't.[')
    {{template "rpt_table_page" "t"}}
end
