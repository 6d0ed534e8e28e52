create procedure {{.AppSchemaName}}.p_rpt_goods_pf_rank_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The goods ranked by net wholesale amount or quantity (audited outbound of Type 1 less customer
    -- returns), cut at @max_count, with their prices, margins and market days. Values stay
    -- parameters; the output list and the id-table names are texts the server builds.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @days nvarchar(max), @out nvarchar(max),
        @order nvarchar(max), @page nvarchar(max), @lines nvarchar(100), @params nvarchar(max), @cut int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a."goods_code",a."goods_name",a."csgoods_code",a."avatar_url",a."mnemonic_code",a."avg_price",'
            + N'a."unit_price",a."brand",a."category",a."supplier_abbrev",a."sales_quantity",a."sales_amount",'
            + N'a."unit_amount",a."avg_discount",a."cost_price",a."gross_profit",a."gross_margin",a."put_days",'
            + N'a."put_date",a."goods_created_at"'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @where = N''
        {{- template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
                + N' and (rc.Customer_ID = ct.Customer_ID or rc.Customer_ID = N''全部''))'
                + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
                + N' and (rb.Brand = g.brand_id or rb.Brand = N''全部''))'
        set @params = N'{{template "list_filter_declarations" .}}, @userid varchar(100)'

        -- The net lines: outbound quantities and amounts, returns negated.
        create table #lines (goods_no varchar(50) not null, quantity int not null, amount decimal(18, 2) not null)
        {{template "sales_grid_days" "a.Delivery_Date"}}
        set @sql = N'insert into #lines (goods_no, quantity, amount)'
            + N' select b.Goods_No, sum(isnull(b.Quantity, 0)), sum(isnull(b.Quantity * isnull(b.UnitPrice, 0), 0))'
            + N' from dbo.Delivery a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
            + N' inner join {{.AppSchemaName}}.v_goods g with (nolock) on g.id = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 1' + @days + @where + N' group by b.Goods_No'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid
        set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        {{template "sales_grid_days" "a.Receipt_Date"}}
        set @sql = N'insert into #lines (goods_no, quantity, amount)'
            + N' select b.Goods_No, -sum(isnull(b.Quantity, 0)), -sum(isnull(b.Quantity * isnull(b.UnitPrice, 0), 0))'
            + N' from dbo.PuReceipt a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join ' + @lines + N' b on b.PuReceiptID = a.PuReceiptID'
            + N' inner join {{.AppSchemaName}}.v_goods g with (nolock) on g.id = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 3' + @days + @where + N' group by b.Goods_No'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        select rtrim(l.goods_no) goods_code, rtrim(g.name) goods_name, rtrim(g.csgoods_code) csgoods_code, g.avatar_url,
            g.mnemonic_code, rtrim(g.category_id) category, rtrim(g.brand_id) brand, rtrim(st.Supply_Abv) supplier_abbrev,
            g.unit_price, g.purchase_price cost_price, sum(l.quantity) sales_quantity, sum(l.amount) sales_amount,
            sum(l.quantity * isnull(g.unit_price, 0)) unit_amount, sum(l.quantity * isnull(g.purchase_price, 0)) cost_amount,
            cast(0 as decimal(18, 2)) avg_price, cast(0 as decimal(18, 2)) avg_discount,
            sum(l.amount - l.quantity * isnull(g.purchase_price, 0)) gross_profit, cast('' as varchar(50)) gross_margin,
            cast('' as varchar(50)) put_days, isnull(g.put_date, '') put_date,
            convert(char(10), g.created_at, 120) goods_created_at
        into #goods
        from #lines l
        inner join {{.AppSchemaName}}.v_goods g with (nolock) on g.id = l.goods_no
        left join dbo.Supply st with (nolock) on st.Supply_No = g.supplier_id
        group by l.goods_no, g.name, g.csgoods_code, g.avatar_url, g.mnemonic_code, g.category_id, g.brand_id,
            st.Supply_Abv, g.unit_price, g.purchase_price, g.put_date, convert(char(10), g.created_at, 120)
        drop table #lines
        create index idx_goods_code on #goods (goods_code)

        {{template "goods_rank_figures" .}}
        {{template "goods_rank_table" .}}
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, ' + replace(@out, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
