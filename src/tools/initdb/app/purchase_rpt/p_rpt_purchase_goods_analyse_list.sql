create procedure {{.AppSchemaName}}.p_rpt_purchase_goods_analyse_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Purchases received and returned per goods, of the suppliers and brands the user may see.
    set nocount on
    {{template "purchase_report_declarations" .}}
    declare @goods_id varchar(100), @brand_id varchar(100), @supplier_group_id varchar(100)
    select @goods_id = '', @brand_id = '', @supplier_group_id = ''
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            goods_id varchar(100) null, goods_name varchar(100) null, {{template "purchase_figure_columns" .}},
            first_inbound_date varchar(100) null, last_inbound_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'goods_id, goods_name', @keys = N'rtrim(g.Goods_No), rtrim(g.Goods_Name)', @typed = 0, @index = N'idx_goods', @indexcol = N'goods_id',
            @wright = N'', @sright = N''
        set @joins = N'
                inner join #lines# b on a.#id# = b.#id#
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N'{{template "purchase_supplier_right" .}}
            and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (g.Goods_No like ''%'' + @keywords + ''%'' or g.HelpRemember like ''%'' + @keywords + ''%'' or g.Goods_Name like ''%'' + @keywords + ''%'')'
        set @order = case @order_type
            {{template "purchase_report_orders" .}}
            when 'goods_code_asc' then N'goods_id'
            when 'goods_name_asc' then N'goods_name'
            else N'goods_id, goods_name' end
        {{template "purchase_report_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, {{template "purchase_page_figures" .}},
        t.first_inbound_date, t.last_inbound_date'
    {{template "rpt_table_page" "t"}}
end
