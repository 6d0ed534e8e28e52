create procedure {{.AppSchemaName}}.p_rpt_goods_pf_sales_rank_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @warehouse_id varchar(100) = '',
    @customer_id varchar(100) = '',
    @region_id varchar(100) = '',
    @supplier_id varchar(100) = '',
    @category_id varchar(100) = '',
    @brand_id varchar(100) = '',
    @item_id varchar(100) = '',
    @sex_id varchar(100) = '',
    @style_id varchar(100) = '',
    @series_id varchar(100) = '',
    @material_id varchar(100) = '',
    @year_id varchar(100) = '',
    @season_id varchar(100) = '',
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Net wholesale quantity and amount per goods (outbound less customer returns), ranked in the
    -- order the client names; the user's warehouse rights hold on both sides.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @lines nvarchar(100)
    {{template "paged_report_tables" .}}
    {{template "version635_from_erp_version" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (id int identity(1, 1) primary key, goods_id varchar(100) null,
            sales_quantity numeric(18, 2) null default 0, sales_amount numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @where = N' and {{template "wholesale_customer_term" .}} and exists (select 1 from dbo.RightWare rw with (nolock)
            where rw.UserNo = @userid and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.Customer_ID like ''%'' + @keywords + ''%'' or c.Customer_Na like ''%'' + @keywords + ''%'')'
        if isnull(@warehouse_id, '') <> '' set @where = @where + N' and a.Warehouse_No = @warehouse_id'
        if isnull(@customer_id, '') <> '' set @where = @where + N' and a.Customer_ID = @customer_id'
        if isnull(@region_id, '') <> '' set @where = @where + N' and c.Region = @region_id'
        if isnull(@supplier_id, '') <> '' set @where = @where + N' and v.supplier_id = @supplier_id'
        if isnull(@category_id, '') <> '' set @where = @where + N' and v.category_id = @category_id'
        if isnull(@brand_id, '') <> '' set @where = @where + N' and v.brand_id = @brand_id'
        if isnull(@item_id, '') <> '' set @where = @where + N' and v.item_id = @item_id'
        if isnull(@sex_id, '') <> '' set @where = @where + N' and v.sex_id = @sex_id'
        if isnull(@style_id, '') <> '' set @where = @where + N' and v.style_id = @style_id'
        if isnull(@series_id, '') <> '' set @where = @where + N' and v.series_id = @series_id'
        if isnull(@material_id, '') <> '' set @where = @where + N' and v.material_id = @material_id'
        if isnull(@year_id, '') <> '' set @where = @where + N' and v.year_id = @year_id'
        if isnull(@season_id, '') <> '' set @where = @where + N' and v.season_id = @season_id'
        set @params = N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10), @billdate_end varchar(10),
            @warehouse_id varchar(100), @customer_id varchar(100), @region_id varchar(100), @supplier_id varchar(100),
            @category_id varchar(100), @brand_id varchar(100), @item_id varchar(100), @sex_id varchar(100),
            @style_id varchar(100), @series_id varchar(100), @material_id varchar(100), @year_id varchar(100),
            @season_id varchar(100)'
        set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, sales_quantity, sales_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), isnull(sum(b.UnitPrice * b.Quantity), 0)
            from dbo.Delivery a with (nolock)
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join {{.AppSchemaName}}.v_goods v on b.Goods_No = v.id
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1 and a.[Type] = 1' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, @keywords, @billdate_begin, @billdate_end, @warehouse_id, @customer_id,
            @region_id, @supplier_id, @category_id, @brand_id, @item_id, @sex_id, @style_id, @series_id, @material_id,
            @year_id, @season_id

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, sales_quantity, sales_amount)
            select rtrim(b.Goods_No), -sum(b.Quantity), -isnull(sum(b.UnitPrice * b.Quantity), 0)
            from dbo.PuReceipt a with (nolock)
            inner join ' + @lines + N' b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join {{.AppSchemaName}}.v_goods v on b.Goods_No = v.id
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1 and a.[Type] = 3' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, @keywords, @billdate_begin, @billdate_end, @warehouse_id, @customer_id,
            @region_id, @supplier_id, @category_id, @brand_id, @item_id, @sex_id, @style_id, @series_id, @material_id,
            @year_id, @season_id

        set @order = case @order_type
            when 'sales_amount_desc' then N' order by sum(sales_amount) desc'
            when 'sales_amount_asc' then N' order by sum(sales_amount)'
            when 'quantity_desc' then N' order by sum(sales_quantity) desc'
            when 'quantity_asc' then N' order by sum(sales_quantity)'
            else N'' end
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, goods_id varchar(100) null,
                sales_quantity numeric(18, 2) null, sales_amount numeric(18, 2) null)
            insert into ' + @table + N' (goods_id, sales_quantity, sales_amount)
            select goods_id, sum(sales_quantity), sum(sales_amount) from ' + @tmp + N' group by goods_id' + @order + N'
            drop table ' + @tmp + N'
            create index idx_goods_id on ' + @table + N' (goods_id)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) t.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, v.name goods_name,
        v.avatar_url, v.unit_price, v.brand_name, v.category_name, t.sales_quantity, t.sales_amount
        from ' + @table + N' t left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_id
        where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
