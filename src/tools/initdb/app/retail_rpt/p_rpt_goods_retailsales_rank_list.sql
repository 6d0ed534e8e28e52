create procedure {{.AppSchemaName}}.p_rpt_goods_retailsales_rank_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @PriceFieldSql varchar(1000) = 'b.DiscountPrice',
    @exclude_retail_order_id bit = 0,
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The goods ranked by retail sales amount or quantity, cut at @max_count, with their prices,
    -- margins, market days and first and last receipt in a shop. Values stay parameters; the
    -- price expression and the output list are texts the server builds.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @out nvarchar(max), @order nvarchar(max),
        @page nvarchar(max), @cut int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a."goods_code",a."goods_name",a."csgoods_code",a."avatar_url",a."mnemonic_code",a."avg_price",'
            + N'a."unit_price",a."brand",a."category",a."supplier_abbrev",a."sales_quantity",a."sales_amount",'
            + N'a."unit_amount",a."avg_discount",a."cost_price",a."gross_profit",a."gross_margin",a."put_days",'
            + N'a."put_date",a."first_inshop_date",a."last_inshop_date",a."goods_created_at"'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @where = case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
                and (rb.Brand = g.brand_id or rb.Brand = N''全部''))'

        create table #goods (goods_code varchar(50) not null, goods_name varchar(200) null, csgoods_code varchar(100) null,
            avatar_url varchar(500) null, mnemonic_code varchar(100) null, category varchar(50) null, brand varchar(50) null,
            supplier_abbrev varchar(100) null, unit_price decimal(18, 2) null, cost_price decimal(18, 2) null,
            sales_quantity int null, sales_amount decimal(18, 2) null, unit_amount decimal(18, 2) null,
            cost_amount decimal(18, 2) null, avg_price decimal(18, 2) null, avg_discount decimal(18, 2) null,
            gross_profit decimal(18, 2) null, gross_margin varchar(50) null, put_days varchar(50) null,
            put_date varchar(20) null, first_inshop_date varchar(20) null, last_inshop_date varchar(20) null,
            goods_created_at char(10) null)
        set @sql = N'insert into #goods
            select rtrim(b.Goods_No), rtrim(g.name), rtrim(g.csgoods_code), g.avatar_url, g.mnemonic_code,
                rtrim(g.category_id), rtrim(g.brand_id), rtrim(st.Supply_Abv), g.unit_price, g.purchase_price,
                sum(b.Quantity), isnull(sum(b.Quantity * ' + @PriceFieldSql + N'), 0), isnull(sum(b.Quantity * g.unit_price), 0),
                isnull(sum(b.Quantity * g.purchase_price), 0), 0, 0,
                sum(isnull(b.Quantity * ' + @PriceFieldSql + N', 0) - isnull(b.Quantity * g.purchase_price, 0)),
                '''', '''', isnull(g.put_date, ''''), '''', '''', convert(char(10), g.created_at, 120)
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join {{.AppSchemaName}}.v_goods g on b.Goods_No = g.id
            left join dbo.Supply st with (nolock) on g.supplier_id = st.Supply_No
            where a.Posted = 1' + @where + N'
            group by rtrim(b.Goods_No), rtrim(g.name), rtrim(g.csgoods_code), g.avatar_url, g.mnemonic_code,
                rtrim(g.category_id), rtrim(g.brand_id), rtrim(st.Supply_Abv), g.unit_price, g.purchase_price,
                isnull(g.put_date, ''''), convert(char(10), g.created_at, 120)'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
            {{template "list_filter_arguments" .}}, @userid
        create index idx_goods_code on #goods (goods_code)

        {{template "goods_rank_figures" .}}
        update w set first_inshop_date = convert(varchar(10), t.first_day, 120), last_inshop_date = convert(varchar(10), t.last_day, 120)
        from #goods w
        inner join (select tg.Goods_No, min(ti.Tin_Date) first_day, max(ti.Tin_Date) last_day
            from dbo.ShopTin ti with (nolock)
            inner join dbo.ShopTinGoods tg with (nolock) on tg.ShopTinID = ti.ShopTinID
            where ti.Posted = 1 and ti.[Type] = 1 and tg.Goods_No in (select goods_code from #goods)
            group by tg.Goods_No) t on t.Goods_No = w.goods_code

        {{template "goods_rank_table" .}}
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, ' + replace(@out, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
