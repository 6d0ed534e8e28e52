create procedure {{.AppSchemaName}}.p_rpt_purchase_brand_detail_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @brand_id varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- Where the purchases of one brand came from: received, returned and net per supplier and day.
    set nocount on
    {{template "purchase_report_declarations" .}}
    declare @goods_id varchar(100), @supplier_group_id varchar(100)
    select @goods_id = '', @supplier_group_id = ''
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, bill_type int null,
            brand varchar(100) null, supplier_id varchar(100) null, supplier_name varchar(100) null,
            {{template "purchase_figure_columns" .}}, bill_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'brand, bill_date, supplier_id, supplier_name', @keys = N'rtrim(g.Brand), convert(varchar(10), #date#, 120), rtrim(s.Supply_No), rtrim(s.Supply_Na)', @typed = 1, @index = N'idx_brand', @indexcol = N'brand',
            @wright = N'', @sright = N''
        set @joins = N'
                inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
                inner join #lines# b on a.#id# = b.#id#
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N''
        if isnull(@brand_id, '') <> '' set @where = @where + N' and g.Brand = @brand_id'
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and g.Brand like ''%'' + @keywords + ''%'''
        set @order = case @order_type
            when 'amount_desc' then N'sum(amount) desc'
            when 'amount_asc' then N'sum(amount)'
            when 'quantity_desc' then N'sum(quantity) desc'
            when 'quantity_asc' then N'sum(quantity)'
            when 'bill_date_desc' then N'bill_date desc'
            when 'brand_asc' then N'brand'
            when 'supplier_code_asc' then N'supplier_id'
            when 'supplier_name_asc' then N'supplier_name'
            else N'brand, bill_date, supplier_id' end
        {{template "purchase_report_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.brand, t.quantity, t.amount, t.bill_date, t.supplier_id,
        t.supplier_id supplier_code, t.supplier_name, t.inbound_quantity, t.inbound_amount, t.outbound_quantity,
        t.outbound_amount'
    {{template "rpt_table_page" "t"}}
end
