create procedure {{.AppSchemaName}}.p_goods_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @show_buprice bit = 1,
    @show_puprice bit = 1,
    @show_qiprice bit = 1,
    @price_field varchar(100) = '',
    @unit_price_field varchar(100) = '',
    @fromBillType varchar(100) = '',
    @for varchar(100) = '',
    @use_colorpic_when_no_mainpic bit = 0,
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @supplier_goods_code_field varchar(50) = '',
    @pfpricefield varchar(100) = 'whole_price',
    @outSupplier bit = 0,
    -- Never passed by the list.
    @material_id varchar(100) = '',
    -- Sent by the list and not used here (also the filters mnemonic_code and show_supplier).
    @extra varchar(max) = '',
    @filter varchar(max) = ''
{{.WithEncryption}}
as
begin
    -- The goods a user may see (brand rights) that pass the filters, with stock, usable stock,
    -- retail price, last receipt day and every column a page shows, numbered into the report
    -- table of the tag; every call returns the page after @offset from that table alone, so a
    -- further page costs a page whatever the size of the goods archive.
    set nocount on

    declare @rpt nvarchar(300), @tmp nvarchar(300), @tmp2 nvarchar(300), @sql nvarchar(max),
        @view nvarchar(300), @gt nvarchar(100), @dt nvarchar(100), @cut int, @barcode2 varchar(100),
        @n int, @k int, @sum nvarchar(max), @ord nvarchar(200), @content varchar(500),
        @list nvarchar(max), @item nvarchar(200), @pos int

    if @rpttag is null or @rpttag = '' or @rpttag like '%[^0-9A-Za-z_]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end
    set @rpt = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @tmp = N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp')
    set @tmp2 = N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp2')
    set @view = N'{{.AppSchemaName}}.v_goods'

    if @reset = 1
    begin
        -- Column names reach the statements below only when they are columns of the goods view.
        if isnull(@price_field, '') = '' set @price_field = 'unit_price'
        if isnull(@unit_price_field, '') = '' set @unit_price_field = 'unit_price'
        if isnull(@pfpricefield, '') = '' set @pfpricefield = 'whole_price'
        -- col_length: its cost does not grow with the tables of the database, as a read of
        -- sys.columns does on some engines while the report schema keeps the day's runs.
        if col_length(@view, @price_field) is null
           or col_length(@view, @unit_price_field) is null
           or col_length(@view, @pfpricefield) is null
           or (isnull(@supplier_goods_code_field, '') <> ''
               and col_length(@view, @supplier_goods_code_field) is null)
        begin
            raiserror(N'无效的价格字段', 16, 1)
            return
        end

        if isnull(@erp_version, '') <> '' set @version635 = case when @erp_version = '635' then 1 else 0 end
        set @show_stock = 1
        if object_id(@rpt) is not null exec (N'drop table ' + @rpt)
        if object_id(@tmp) is not null exec (N'drop table ' + @tmp)
        if object_id(@tmp2) is not null exec (N'drop table ' + @tmp2)
        set @offset = 0

        if isnull(@supplier_id, '') <> '' and @for = 'purchase_inbound'
           and exists (select 1 from {{.AppSchemaName}}.option_setting
                       where id = 'purchase_inbound_select_goods_ignore_supplier' and content in ('1', 'true'))
            set @supplier_id = ''

        set @barcode = rtrim(isnull(@barcode, ''))
        set @barcode2 = @barcode
        select @content = ltrim(rtrim(content)) from {{.AppSchemaName}}.option_setting
        where id = 'auto_cut_barcode_suffix_length'
        if isnull(@content, '') <> '' and @content not like '%[^0-9]%' and len(@content) < 9
            set @cut = cast(@content as int)
        if @cut > 0 and len(@barcode) > @cut set @barcode2 = left(@barcode, len(@barcode) - @cut)

        -- Goods whose configured supplier goods code holds the keywords.
        create table #kw (id varchar(100) primary key)
        if isnull(@keywords, '') <> '' and isnull(@supplier_goods_code_field, '') <> ''
        begin
            set @sql = N'insert into #kw (id) select distinct id from ' + @view + N' where charindex(@k, cast('
                     + quotename(@supplier_goods_code_field) + N' as nvarchar(4000))) > 0'
            exec sp_executesql @sql, N'@k varchar(100)', @k = @keywords
        end

        -- #w takes the types of the goods view's columns; the goods that pass go into it below.
        select rtrim(v.id) resid, rtrim(v.name) name, cast(0 as decimal(18, 2)) retail_price, 0 stock, 0 usable_stock,
            dateadd(dd, datediff(dd, 0, v.created_at), 0) created_at, cast(null as datetime) received_at
        into #w
        from {{.AppSchemaName}}.v_goods v
        where 1 = 0

        set @sql = N'insert into #w (resid, name, retail_price, stock, usable_stock, created_at, received_at) '
            + N'select rtrim(v.id), rtrim(v.name), 0, 0, 0, dateadd(dd, datediff(dd, 0, v.created_at), 0), null '
            + N'from {{.AppSchemaName}}.v_goods v '
            + N'left join dbo.Supply s on s.Supply_No = v.supplier_id '
            + N'where exists (select 1 from dbo.RightBrand rb '
            + N'where rb.UserNo = @userid and (rb.Brand = v.brand_id or rb.Brand = N''全部''))'
        if @barcode <> ''
            set @sql = @sql + N' and (v.barcode in (@barcode, @barcode2) '
                + N'or exists (select 1 from dbo.Barcode b where b.Goods_No = v.id and b.Barcode in (@barcode, @barcode2)))'
        if isnull(@material_id, '') <> '' set @sql = @sql + N' and v.material_id = @material_id'
        {{template "list_filter_conditions" .}}
        exec sp_executesql @sql,
            N'@userid varchar(100), @barcode2 varchar(100), @material_id varchar(100), {{template "list_filter_declarations" .}}',
            @userid, @barcode2, @material_id, {{template "list_filter_arguments" .}}
        create index idx_resid on #w (resid)

        -- The goods table the ERP procedures read.
        set @gt = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
        set @sql = N'create table ' + quotename(@gt) + N' (Goods_No varchar(100) not null); insert into ' + quotename(@gt)
                 + N' (Goods_No) select distinct resid from #w; create index idx_goodsid on ' + quotename(@gt) + N' (Goods_No)'
        exec sp_executesql @sql

        if @bill_type = 'shop_retailsale' and isnull(@shop_id, '') <> ''
        begin
            set @dt = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
            exec dbo.p_GetPriceByRetail @Customer_ID = @shop_id, @GoodsTable = @gt, @DataTable = @dt
            set @sql = N'update w set retail_price = isnull(p.unitprice, 0) from #w w join ' + quotename(@dt)
                     + N' p on p.Goods_No = w.resid; drop table ' + quotename(@dt)
            exec sp_executesql @sql
        end

        create table #s (goods_id varchar(100), stock int default 0)
        if isnull(@warehouse_id, '') <> ''
            insert into #s (goods_id, stock)
            select a.Goods_No, sum(isnull(a.Quantity, 0)) from dbo.Stock a with (nolock)
            join #w w on w.resid = a.Goods_No where a.Warehouse_No = @warehouse_id group by a.Goods_No
        if isnull(@shop_id, '') <> ''
            insert into #s (goods_id, stock)
            select a.Goods_No, sum(isnull(a.Quantity, 0)) from dbo.CStock a with (nolock)
            join #w w on w.resid = a.Goods_No where a.Customer_ID = @shop_id group by a.Goods_No
        if isnull(@warehouse_id, '') = '' and isnull(@shop_id, '') = ''
            insert into #s (goods_id, stock)
            select a.Goods_No, sum(isnull(a.Quantity, 0)) from dbo.Stock a with (nolock)
            join #w w on w.resid = a.Goods_No group by a.Goods_No
        create index idx_goods_id on #s (goods_id)
        update w set stock = x.stock from #w w
        join (select goods_id, sum(stock) stock from #s group by goods_id) x on x.goods_id = w.resid

        if @show_usable_stock = 1
        begin
            {{template "size_count"}}
            if isnull(@n, 0) > 0
            begin
                set @dt = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
                if @bill_type = 'sale_outbound'
                    exec dbo.p_GetUsableStock @Warehouse_No = @warehouse_id, @SpID = 0, @DataTable = @dt,
                        @GoodsTable = @gt, @DeliveryID = @bill_id
                else if @bill_type = 'sale_distribute'
                    exec dbo.p_GetUsableStock @Warehouse_No = @warehouse_id, @SpID = 0, @DataTable = @dt,
                        @GoodsTable = @gt, @SortingID = @bill_id
                else
                    exec dbo.p_GetUsableStock @Warehouse_No = @warehouse_id, @SpID = 0, @DataTable = @dt,
                        @GoodsTable = @gt
                set @k = 1
                set @sum = N''
                while @k <= @n
                begin
                    set @sum = @sum + case when @k > 1 then N' + ' else N'' end + N'isnull(S' + cast(@k as nvarchar(10)) + N', 0)'
                    set @k = @k + 1
                end
                create table #u (Goods_No varchar(100), q int)
                set @sql = N'insert into #u (Goods_No, q) select Goods_No, sum(' + @sum + N') from ' + quotename(@dt)
                         + N' group by Goods_No; drop table ' + quotename(@dt)
                exec sp_executesql @sql
                create index idx_goods_id on #u (Goods_No)
                update w set usable_stock = isnull(x.q, 0) from #w w join #u x on x.Goods_No = w.resid
            end
        end
        exec (N'drop table ' + N'[' + @gt + N']')

        if @stock_filter_type = 'in_stock' delete from #w where stock <= 0
        else if @stock_filter_type = 'out_stock' delete from #w where stock > 0
        else if @stock_filter_type = 'in_usable_stock' delete from #w where usable_stock <= 0
        else if @stock_filter_type = 'out_usable_stock' delete from #w where usable_stock > 0

        if @order_type in ('received_at_desc', 'received_at_asc')
            update w set received_at = x.d from #w w
            join (select g.Goods_No, max(dateadd(dd, datediff(dd, 0, a.Receipt_Date), 0)) d
                  from dbo.Pureceipt a join dbo.PureceiptGoods g on g.PureceiptID = a.PureceiptID
                  where a.[Type] = 1 and a.Posted = 1 and (isnull(@warehouse_id, '') = '' or a.Warehouse_No = @warehouse_id)
                  group by g.Goods_No) x on x.Goods_No = w.resid

        set @ord = case @order_type
            when 'created_at_desc' then N'w.created_at desc'
            when 'received_at_desc' then N'w.received_at desc'
            when 'received_at_asc' then N'w.received_at asc'
            when 'stock_desc' then N'w.stock desc'
            when 'stock_asc' then N'w.stock asc'
            when 'usable_stock_desc' then N'w.usable_stock desc'
            when 'usable_stock_asc' then N'w.usable_stock asc'
            when 'code_asc' then N'w.resid asc'
            when 'name_asc' then N'w.name asc'
            else N'w.resid' end
        -- The report table takes the goods view's column types: the view's page columns, then the
        -- prices the page shows, raw (the show flags of each page hide them).
        set @sql = N'select top 0 cast(null as varchar(100)) resid, cast(null as varchar(100)) name, '
                 + N'cast(null as varchar(1000)) avatar_url, cast(0 as decimal(18, 2)) retail_price, 0 stock, '
                 + N'0 usable_stock, cast(null as datetime) created_at, cast(null as datetime) received_at, '
                 + N'v.code, v.barcode, v.mnemonic_code, v.brand_name, v.category_name, v.category2_name, v.sex_name, '
                 + N'v.unit_name, v.year_name, v.season_name, v.style_name, v.item_name, v.series_name, v.made_in_name, '
                 + N'v.material_name, v.inside_material_name, v.fill_material_name, v.execute_standard_name, '
                 + N'v.safe_category_name, v.state, v.manufacturer_name, isnull(v.supplier_abbrev, '''') supplier_name, '
                 + N'v.purchase_price, v.' + quotename(@pfpricefield) + N' whole_price, v.buprice, v.puprice, v.qiprice, '
                 + N'v.' + quotename(@price_field) + N' price, v.' + quotename(@unit_price_field) + N' unit_price '
                 + N'into ' + @rpt + N' from ' + @view + N' v'
        exec sp_executesql @sql
        exec (N'alter table ' + @rpt + N' add id int identity(1, 1) primary key')
        set @sql = N'insert into ' + @rpt + N' (resid, name, avatar_url, retail_price, stock, usable_stock, created_at, '
                 + N'received_at, code, barcode, mnemonic_code, brand_name, category_name, category2_name, sex_name, '
                 + N'unit_name, year_name, season_name, style_name, item_name, series_name, made_in_name, material_name, '
                 + N'inside_material_name, fill_material_name, execute_standard_name, safe_category_name, state, '
                 + N'manufacturer_name, supplier_name, purchase_price, whole_price, buprice, puprice, qiprice, price, '
                 + N'unit_price) '
                 + N'select w.resid, w.name, v.avatar_url, w.retail_price, w.stock, w.usable_stock, w.created_at, '
                 + N'w.received_at, v.code, v.barcode, v.mnemonic_code, v.brand_name, v.category_name, v.category2_name, '
                 + N'v.sex_name, v.unit_name, v.year_name, v.season_name, v.style_name, v.item_name, v.series_name, '
                 + N'v.made_in_name, v.material_name, v.inside_material_name, v.fill_material_name, '
                 + N'v.execute_standard_name, v.safe_category_name, v.state, v.manufacturer_name, '
                 + N'isnull(v.supplier_abbrev, ''''), v.purchase_price, v.' + quotename(@pfpricefield) + N', v.buprice, '
                 + N'v.puprice, v.qiprice, v.' + quotename(@price_field) + N', v.' + quotename(@unit_price_field) + N' '
                 + N'from #w w left join ' + @view + N' v on v.code = w.resid order by ' + @ord + N'; '
                 + N'select resid, name, retail_price, stock, usable_stock, created_at, received_at into ' + @tmp
                 + N' from #w; select * into ' + @tmp2 + N' from #s; '
                 + N'create index idx_goods_id on ' + @tmp2 + N' (goods_id)'
        exec sp_executesql @sql

        if @use_colorpic_when_no_mainpic = 1
        begin
            set @sql = N'update r set avatar_url = (select top 1 c.avatar_url from {{.AppSchemaName}}.goods_color_image c '
                     + N'where c.goods_id = r.resid and isnull(c.avatar_url, '''') <> '''' order by c.order_index) from '
                     + @rpt + N' r where isnull(r.avatar_url, '''') = '''' and exists (select 1 from '
                     + N'{{.AppSchemaName}}.goods_color_image c where c.goods_id = r.resid and isnull(c.avatar_url, '''') <> '''')'
            exec sp_executesql @sql
        end
        exec (N'create index idx_resid on ' + @rpt + N' (resid)')
    end

    if @limit < 0 set @limit = 999999999

    set @sql = N'select top (@limit) r.id rptid, r.resid id, r.id ordidx, convert(varchar(10), r.received_at, 120) received_at, '
             + N'r.stock, r.usable_stock, r.retail_price, r.code, r.name, r.avatar_url, r.barcode, r.mnemonic_code, '
             + N'r.brand_name, r.category_name, r.category2_name, r.sex_name, r.unit_name, r.year_name, r.season_name, '
             + N'r.style_name, r.item_name, r.series_name, r.made_in_name, r.material_name, r.inside_material_name, '
             + N'r.fill_material_name, r.execute_standard_name, r.safe_category_name, r.state, r.manufacturer_name, '
             + N'convert(varchar(10), r.created_at, 120) created_at'
             + case when @outSupplier = 1 then N', r.supplier_name' else N'' end
             + N', case when @spp = 1 then r.purchase_price else cast(0 as decimal(18, 2)) end purchase_price'
             + N', case when @swp = 1 then r.whole_price else cast(0 as decimal(18, 2)) end whole_price'
             + N', case when @sbp = 1 then r.buprice else cast(0 as decimal(18, 2)) end buprice'
             + N', case when @spu = 1 then r.puprice else cast(0 as decimal(18, 2)) end puprice'
             + N', case when @sqp = 1 then r.qiprice else cast(0 as decimal(18, 2)) end qiprice'
             + N', r.price, r.unit_price from ' + @rpt + N' r where r.id > @offset order by r.id'

    -- Only the listed columns, each used as a quoted name.
    if isnull(@columns, '') <> ''
    begin
        set @list = N''
        set @columns = @columns + ','
        while len(@columns) > 0
        begin
            set @pos = charindex(',', @columns)
            set @item = ltrim(rtrim(replace(left(@columns, @pos - 1), '"', '')))
            set @columns = substring(@columns, @pos + 1, len(@columns))
            if @item <> '' and @item not in ('rptid', 'ordidx') set @list = @list + N', p.' + quotename(@item)
        end
        set @sql = N'select p.rptid, p.ordidx' + @list + N' from (' + @sql + N') p'
    end
    if isnull(@resdata, '') <> ''
        set @sql = stuff(@sql, charindex(N' from ', @sql), 0, N' into ' + quotename(@resdata))
    if @list is not null set @sql = @sql + N' order by p.rptid'

    exec sp_executesql @sql,
        N'@limit int, @offset int, @spp bit, @swp bit, @sbp bit, @spu bit, @sqp bit',
        @limit = @limit, @offset = @offset, @spp = @show_purchase_price, @swp = @show_whole_price,
        @sbp = @show_buprice, @spu = @show_puprice, @sqp = @show_qiprice
end
