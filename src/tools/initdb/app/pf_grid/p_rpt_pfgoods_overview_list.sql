create procedure {{.AppSchemaName}}.p_rpt_pfgoods_overview_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @name varchar(100) = '',
    @barcode varchar(100) = '',
    @order_type varchar(250) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @category_id varchar(100) = '',
    @brand_id varchar(100) = '',
    @item_id varchar(100) = '',
    @sex_id varchar(100) = '',
    @style_id varchar(100) = '',
    @series_id varchar(100) = '',
    @material_id varchar(100) = '',
    @year_id varchar(100) = '',
    @season_id varchar(100) = '',
    @supplier_id varchar(100) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- The active goods of the user's brands with the stock of the user's open warehouses and own
    -- shops and the net wholesale quantity of the period, in the chosen order. Only the result
    -- table's name and the order (from a fixed list) enter statement texts.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @order nvarchar(200),
        @content varchar(100), @cut int, @barcode2 varchar(100), @begin date, @end date
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @keywords = isnull(@keywords, '')
        set @code = isnull(@code, '')
        set @name = isnull(@name, '')
        set @barcode = rtrim(isnull(@barcode, ''))
        set @barcode2 = @barcode
        set @cut = 0
        select @content = ltrim(rtrim(content)) from {{.AppSchemaName}}.option_setting
        where id = 'auto_cut_barcode_suffix_length'
        if isnull(@content, '') <> '' and @content not like '%[^0-9]%' and len(@content) < 9
            set @cut = cast(@content as int)
        if @cut > 0 and len(@barcode) > @cut set @barcode2 = left(@barcode, len(@barcode) - @cut)
        -- An empty day is the zero day, 1 January 1900, as a date read from an empty text: without
        -- a begin day every bill up to the end counts, without an end day none does.
        set @begin = case when isnull(@date_begin, '') = '' then cast('1900-01-01' as date) else cast(@date_begin as date) end
        set @end = case when isnull(@date_end, '') = '' then cast('1900-01-01' as date) else cast(@date_end as date) end

        create table #goods (goods_no varchar(100) not null primary key, stock int not null default 0,
            sales_qty int not null default 0)
        insert into #goods (goods_no)
        select distinct a.code from {{.AppSchemaName}}.v_goods a
        where isnull(a.state, 0) = 1
            and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid
                        and (rb.Brand = a.brand_id or rb.Brand = N'全部'))
            and (@barcode = '' or exists (select 1 from dbo.Barcode bc where bc.Goods_No = a.id
                                          and bc.Barcode in (@barcode, @barcode2)))
            and (@keywords = '' or a.code like '%' + @keywords + '%' or a.name like '%' + @keywords + '%'
                 or a.mnemonic_code like '%' + @keywords + '%')
            and (@code = '' or a.code like '%' + @code + '%' or a.mnemonic_code like '%' + @code + '%')
            and (@name = '' or a.name like '%' + @name + '%')
            and (isnull(@category_id, '') = '' or a.category_id = @category_id)
            and (isnull(@brand_id, '') = '' or a.brand_id = @brand_id)
            and (isnull(@item_id, '') = '' or a.item_id = @item_id)
            and (isnull(@sex_id, '') = '' or a.sex_id = @sex_id)
            and (isnull(@style_id, '') = '' or a.style_id = @style_id)
            and (isnull(@series_id, '') = '' or a.series_id = @series_id)
            and (isnull(@material_id, '') = '' or a.material_id = @material_id)
            and (isnull(@year_id, '') = '' or a.year_id = @year_id)
            and (isnull(@season_id, '') = '' or a.season_id = @season_id)
            and (isnull(@supplier_id, '') = '' or a.supplier_id = @supplier_id)

        create table #detail (goods_no varchar(100), stock int not null default 0, sales_qty int not null default 0)
        insert into #detail (goods_no, stock)
        select g.goods_no, sum(isnull(s.Quantity, 0)) from #goods g
        inner join dbo.Stock s on s.Goods_No = g.goods_no
        inner join dbo.Warehouse w with (nolock) on w.Warehouse_No = s.Warehouse_No
        where isnull(w.ShutOut, 0) <> 1
            and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid
                        and (rw.Warehouse_No = w.Warehouse_No or rw.Warehouse_No = N'全部'))
        group by g.goods_no
        insert into #detail (goods_no, stock)
        select g.goods_no, sum(isnull(s.Quantity, 0)) from #goods g
        inner join dbo.CStock s on s.Goods_No = g.goods_no
        inner join dbo.Customer c with (nolock) on c.Customer_ID = s.Customer_ID
        where c.Mathod in (N'自营', N'专柜') and isnull(c.ShutOut, 0) <> 1
            and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                        and (rc.Customer_ID = c.Customer_ID or rc.Customer_ID = N'全部'))
        group by g.goods_no
        insert into #detail (goods_no, sales_qty)
        select g.goods_no, sum(isnull(b.Quantity, 0)) from #goods g
        inner join dbo.DeliveryGoods b with (nolock) on b.Goods_No = g.goods_no
        inner join dbo.Delivery a with (nolock) on a.DeliveryID = b.DeliveryID
        inner join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
        where a.Posted = 1 and a.[Type] in (1, 2) and cast(a.Delivery_Date as date) between @begin and @end
            and c.Mathod in (N'加盟', N'批发', N'代理')
            and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                        and (rc.Customer_ID = c.Customer_ID or rc.Customer_ID = N'全部'))
        group by g.goods_no
        if @erp_version = '635'
            insert into #detail (goods_no, sales_qty)
            select g.goods_no, -sum(isnull(b.Quantity, 0)) from #goods g
            inner join dbo.PuReceiptGoods b with (nolock) on b.Goods_No = g.goods_no
            inner join dbo.PuReceipt a with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where a.Posted = 1 and a.[Type] = 3 and cast(a.Receipt_Date as date) between @begin and @end
                and c.Mathod in (N'加盟', N'批发', N'代理')
                and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                            and (rc.Customer_ID = c.Customer_ID or rc.Customer_ID = N'全部'))
            group by g.goods_no
        else
            insert into #detail (goods_no, sales_qty)
            select g.goods_no, -sum(isnull(b.Quantity, 0)) from #goods g
            inner join dbo.PuReceiptSSGoods b with (nolock) on b.Goods_No = g.goods_no
            inner join dbo.PuReceipt a with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where a.Posted = 1 and a.[Type] = 3 and cast(a.Receipt_Date as date) between @begin and @end
                and c.Mathod in (N'加盟', N'批发', N'代理')
                and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                            and (rc.Customer_ID = c.Customer_ID or rc.Customer_ID = N'全部'))
            group by g.goods_no
        create index idx_tntmpdetail_goods_no on #detail (goods_no)

        update g set stock = d.stock, sales_qty = d.sales_qty
        from #goods g
        inner join (select goods_no, sum(stock) stock, sum(sales_qty) sales_qty from #detail group by goods_no) d
            on d.goods_no = g.goods_no

        set @order = case @order_type
            when 'stock_desc' then N' order by g.stock desc'
            when 'stock_asc' then N' order by g.stock'
            when 'sales_desc' then N' order by g.sales_qty desc'
            when 'sales_asc' then N' order by g.sales_qty'
            when 'price_desc' then N' order by v.unit_price desc'
            when 'price_asc' then N' order by v.unit_price'
            when 'put_desc' then N' order by v.put_date desc'
            when 'put_asc' then N' order by v.put_date'
            when 'code_asc' then N' order by g.goods_no'
            when 'name_asc' then N' order by v.name'
            else N'' end
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, resid varchar(100),'
            + N' stock int not null default 0, sales_qty int not null default 0);'
            + N' insert into ' + @table + N' (resid, stock, sales_qty) select rtrim(g.goods_no), g.stock, g.sales_qty'
            + N' from #goods g left join {{.AppSchemaName}}.v_goods v on v.id = g.goods_no' + @order
        exec sp_executesql @sql
        drop table #detail
        drop table #goods
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.stock, t.sales_qty, v.code, v.name, v.avatar_url,'
        + N' v.mnemonic_code, v.unit_price as price'
    if @limit < 0
        set @limit = 999999999
    set @page = N'select top (@limit) ' + @page + N' from ' + @table + N' t'
        + N' left join {{.AppSchemaName}}.v_goods v on v.id = t.resid where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
