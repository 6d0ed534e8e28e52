create procedure {{.AppSchemaName}}.p_rpt_purchase_brand_analyse_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Purchases received and returned per brand, of the suppliers and brands the user may see.
    set nocount on
    {{template "purchase_report_declarations" .}}
    declare @goods_id varchar(100), @brand_id varchar(100), @supplier_group_id varchar(100)
    select @goods_id = '', @brand_id = '', @supplier_group_id = ''
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            brand varchar(100) null, {{template "purchase_figure_columns" .}},
            first_inbound_date varchar(100) null, last_inbound_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'brand', @keys = N'rtrim(g.Brand)', @typed = 0, @index = N'idx_brand', @indexcol = N'brand',
            @wright = N'', @sright = N''
        set @joins = N'
                inner join #lines# b on a.#id# = b.#id#
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N'{{template "purchase_supplier_right" .}}
            and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and g.Brand like ''%'' + @keywords + ''%'''
        set @order = case @order_type
            {{template "purchase_report_orders" .}}
            when 'brand_asc' then N'brand'
            else N'brand' end
        {{template "purchase_report_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.brand, {{template "purchase_page_figures" .}},
        t.first_inbound_date, t.last_inbound_date'
    {{template "rpt_table_page" "t"}}
end
