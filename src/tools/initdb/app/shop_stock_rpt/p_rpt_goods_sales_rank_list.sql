create procedure {{.AppSchemaName}}.p_rpt_goods_sales_rank_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}{{template "list_filter_parameters" .}}
    @showCost bit = 0,
    @exclude_retail_order_id bit = 0,
    @showSupplier bit = 0,
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The goods sold over the shops' posted retail bills, ranked by takings or quantity.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @dates nvarchar(max),
        @where nvarchar(max), @order nvarchar(max), @joins nvarchar(max)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            goods_id varchar(100) null, sales_quantity numeric(18, 2) null, sales_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        {{template "paged_report_period" "a.CheckDate"}}
        set @where = N''
        if @exclude_retail_order_id = 1 set @where = @where + N' and isnull(a.RetailOrderID, '''') = '''''
        {{- template "list_filter_conditions" .}}
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.Customer_ID like ''%'' + @keywords + ''%'' or c.Customer_Na like ''%'' + @keywords + ''%'')'
        {{template "shop_mode_term" .}}
        set @order = case @order_type
            when 'sales_amount_desc' then N' order by sum(b.DiscountPrice * b.Quantity) desc'
            when 'sales_amount_asc' then N' order by sum(b.DiscountPrice * b.Quantity)'
            when 'quantity_desc' then N' order by sum(b.Quantity) desc'
            when 'quantity_asc' then N' order by sum(b.Quantity)'
            else N'' end
        set @sql = N'insert into ' + @table + N' (goods_id, sales_quantity, sales_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.DiscountPrice * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join {{.AppSchemaName}}.v_goods g with (nolock) on b.Goods_No = g.id
            left join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1' + @where + @dates + N'
                and {{template "retail_shop_right" "a.Customer_ID"}}
                and {{template "retail_brand_right" "g.brand_id"}}
            group by rtrim(b.Goods_No)' + @order + N'
            create index idx_goods_id on ' + @table + N' (goods_id)'
        exec sp_executesql @sql, N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10),
            @billdate_end varchar(10), {{template "list_filter_declarations" .}}',
            @userid, @keywords, @billdate_begin, @billdate_end, {{template "list_filter_arguments" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, g.name goods_name, g.avatar_url,
        g.unit_price, g.brand_name, g.category_name, t.sales_quantity, t.sales_amount, isnull(g.put_date, '''') put_date'
        + case when @showCost = 1 then N', g.purchase_price' else N'' end
        + case when @showSupplier = 1 then N', g.supplier_id, rtrim(s.Supply_Abv) supplier_abbrev' else N'' end
    set @joins = N' left join {{.AppSchemaName}}.v_goods g with (nolock) on t.goods_id = g.id
        left join dbo.Supply s with (nolock) on g.supplier_id = s.Supply_No'
    {{template "shop_report_page" "t"}}
end
