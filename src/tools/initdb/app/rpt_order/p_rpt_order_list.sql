create procedure {{.AppSchemaName}}.p_rpt_order_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Ordered, distributed and shipped quantities of sales orders per line, colour and size, added
    -- up over the columns the caller leaves out. Values stay parameters of the dynamic statements;
    -- id tables are named quoted; the output list and the ordering are column texts the server
    -- builds from its own column map.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @out nvarchar(max), @page nvarchar(max),
        @work nvarchar(300), @t1 nvarchar(300), @t2 nvarchar(300), @n int, @k int, @sums nvarchar(max),
        @do_out bit, @do_dist bit, @rest nvarchar(max), @item nvarchar(300), @name nvarchar(300), @pos int,
        @select nvarchar(max), @group nvarchar(max), @step int, @params nvarchar(max)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a."bill_code",a."manual_code",a."bill_date",a."customer_code",a."customer_abbrev",a."goods_code",'
            + N'a."avatar_url",a."goods_name",a."color_code",a."color_name",a."size",a."price",a."order_qty",'
            + N'a."order_amount",a."dist_qty",a."dist_amount",a."outbound_qty",a."outbound_amount",a."diff_qty",'
            + N'a."diff_amount",a."first_outbound_date",a."last_outbound_date",a."today_outbounded",a."state",'
            + N'a."created_at",a."audited_at",a."remark",a."customer_name",a."province",a."city",a."category",'
            + N'a."brand",a."sex",a."year",a."season"'
        else @rawoutfields end
    set @out = replace(replace(replace(replace(@out, char(10), ''), char(13), ''), char(9), ''), ' ', '')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        -- The shipping and picking scans run only for columns that show them.
        set @do_out = case when @out like N'%a."outbound[_]%' or @out like N'%a."diff[_]%'
            or @out like N'%a."first_outbound_date"%' or @out like N'%a."last_outbound_date"%'
            or @out like N'%a."today_outbounded"%' then 1 else 0 end
        set @do_dist = case when @out like N'%a."dist[_]%' then 1 else 0 end

        set @work = N'##' + replace(convert(varchar(36), newid()), '-', '')
        set @sql = N'create table ' + quotename(@work) + N' (
            bill_code varchar(50) not null default '''', manual_code varchar(50) not null default '''',
            bill_date varchar(50) not null default '''', customer_code varchar(50) not null default '''',
            first_outbound_date varchar(50) not null default '''', last_outbound_date varchar(50) not null default '''',
            goods_code varchar(50) not null default '''', color_code varchar(50) not null default '''',
            [size] varchar(50) not null default '''', today_outbounded int not null default 0,
            [state] bit not null default 0, price decimal(18, 2) not null default 0,
            order_amount decimal(18, 2) not null default 0, dist_amount decimal(18, 2) not null default 0,
            outbound_amount decimal(18, 2) not null default 0, diff_amount decimal(18, 2) not null default 0,
            unit_price decimal(18, 2) not null default 0, unit_amount decimal(18, 2) not null default 0,
            order_qty int not null default 0, dist_qty int not null default 0, outbound_qty int not null default 0,
            diff_qty int not null default 0)'
        exec sp_executesql @sql

        -- Conditions on the order and its customer, the customer right, then the lines.
        set @where = N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
            and (rc.Customer_ID = o.Customer_ID or rc.Customer_ID = N''全部''))
            and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
            and (rb.Brand = g.brand or rb.Brand = N''全部''))'
        {{template "list_filter_conditions" .}}

        {{template "size_count"}}
        set @n = isnull(@n, 0)
        set @sums = N''
        set @k = 1
        while @k <= @n
        begin
            set @sums = @sums + N', sum(isnull(d.S' + cast(@k as nvarchar(10)) + N', 0)) as S' + cast(@k as nvarchar(10))
            set @k = @k + 1
        end

        -- Ordered quantities per order, goods, price and colour, turned into rows by size.
        set @t1 = N'##' + replace(convert(varchar(36), newid()), '-', '')
        set @t2 = N'##' + replace(convert(varchar(36), newid()), '-', '')
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        set @sql = N'select o.OrderID as bill_code, convert(char(10), o.Order_Date, 120) as bill_date,
                rtrim(o.Customer_ID) as customer_code, isnull(cast(o.Posted as int), 0) as [state],
                rtrim(l.Goods_No) as goods_no, isnull(l.UnitPrice, 0) as price, cast(0 as decimal(18, 2)) as unit_price,
                rtrim(d.ColorID) as colorid' + @sums + N'
            into ' + quotename(@t1) + N'
            from dbo.Orders o with (nolock)
            inner join dbo.OrderGoods l with (nolock) on l.OrderID = o.OrderID
            inner join dbo.OrderDetail d with (nolock) on d.OrderGoodsID = l.OrderGoodsID
            inner join dbo.Customer c with (nolock) on c.Customer_ID = o.Customer_ID
            inner join dbo.Goods g with (nolock) on g.Goods_No = l.Goods_No
            where 1 = 1' + @where + N'
            group by o.OrderID, o.Order_Date, o.Customer_ID, o.Posted, l.Goods_No, l.UnitPrice, d.ColorID'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index ix_goods on ' + quotename(@t1) + N' (goods_no)'
        exec sp_executesql @sql
        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @t1, @ColTable = @t2
        exec {{.AppSchemaName}}.p_update_goods_unitprice_by_batch @table = @t2, @price_field = 'unit_price',
                @customerid_field = 'customer_code', @goodsid_field = 'goods_no'
        set @sql = N'insert into ' + quotename(@work) + N' (bill_code, bill_date, customer_code, [state], goods_code,
                color_code, [size], price, unit_price, order_qty, order_amount, unit_amount)
            select bill_code, bill_date, customer_code, [state], goods_no, colorid, [size], price, unit_price, quantity,
                price * quantity, unit_price * quantity
            from ' + quotename(@t2) + N' where isnull(quantity, 0) <> 0'
        exec sp_executesql @sql
        set @sql = N'drop table ' + quotename(@t1) + N'; drop table ' + quotename(@t2)
        exec sp_executesql @sql

        -- Shipped (step 1) and picked (step 2) quantities of the audited follow-up bills.
        set @step = 1
        while @step <= 2
        begin
            if (@step = 1 and @do_out = 1) or (@step = 2 and @do_dist = 1)
            begin
                set @t1 = N'##' + replace(convert(varchar(36), newid()), '-', '')
                set @t2 = N'##' + replace(convert(varchar(36), newid()), '-', '')
                set @sql = N'select b.OrderID as bill_code, rtrim(bg.Goods_No) as goods_no, rtrim(d.ColorID) as colorid,
                        max(case when convert(char(10), b.' + case when @step = 1 then N'Delivery_Date' else N'Sorting_Date' end
                    + N', 120) = convert(char(10), getdate(), 120) then 1 else 0 end) as today,
                        convert(char(10), min(b.' + case when @step = 1 then N'Delivery_Date' else N'Sorting_Date' end
                    + N'), 120) as first_date,
                        convert(char(10), max(b.' + case when @step = 1 then N'Delivery_Date' else N'Sorting_Date' end
                    + N'), 120) as last_date' + @sums + N'
                    into ' + quotename(@t1) + N'
                    from ' + case when @step = 1
                        then N'dbo.Delivery b with (nolock) inner join dbo.DeliveryGoods bg with (nolock) on bg.DeliveryID = b.DeliveryID
                            inner join dbo.DeliveryDetail d with (nolock) on d.DeliveryGoodsID = bg.DeliveryGoodsID'
                        else N'dbo.Sorting b with (nolock) inner join dbo.SortingGoods bg with (nolock) on bg.SortingID = b.SortingID
                            inner join dbo.SortingDetail d with (nolock) on d.SortingGoodsID = bg.SortingGoodsID' end + N'
                    where b.Posted = 1 and b.OrderID in (select bill_code from ' + quotename(@work) + N')
                    group by b.OrderID, bg.Goods_No, d.ColorID'
                exec sp_executesql @sql
                exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @t1, @ColTable = @t2
                if @step = 1
                    set @sql = N'update w set today_outbounded = t.today, first_outbound_date = t.first_date,
                            last_outbound_date = t.last_date, outbound_qty = t.quantity,
                            outbound_amount = t.quantity * w.price
                        from ' + quotename(@work) + N' w inner join ' + quotename(@t2) + N' t on t.bill_code = w.bill_code
                            and t.goods_no = w.goods_code and t.colorid = w.color_code and t.[size] = w.[size]
                        where isnull(t.quantity, 0) <> 0'
                else
                    set @sql = N'update w set dist_qty = t.quantity, dist_amount = t.quantity * w.price
                        from ' + quotename(@work) + N' w inner join ' + quotename(@t2) + N' t on t.bill_code = w.bill_code
                            and t.goods_no = w.goods_code and t.colorid = w.color_code and t.[size] = w.[size]
                        where isnull(t.quantity, 0) <> 0'
                exec sp_executesql @sql
                set @sql = N'drop table ' + quotename(@t1) + N'; drop table ' + quotename(@t2)
                exec sp_executesql @sql
            end
            set @step = @step + 1
        end

        set @sql = N'update ' + quotename(@work) + N' set diff_qty = order_qty - outbound_qty,
            diff_amount = order_amount - outbound_amount'
        exec sp_executesql @sql

        -- One report row per value of the output columns that are not totals.
        set @select = N''
        set @group = N''
        set @rest = @out + N','
        while len(@rest) > 0
        begin
            set @pos = charindex(N',', @rest)
            set @item = left(@rest, @pos - 1)
            set @rest = substring(@rest, @pos + 1, len(@rest))
            set @name = replace(replace(@item, N'a.', N''), N'"', N'')
            if @name = N'' continue
            set @select = @select + case when @select = N'' then N'' else N', ' end
                + case
                    when @name in (N'order_qty', N'order_amount', N'unit_amount', N'dist_qty', N'dist_amount',
                                   N'outbound_qty', N'outbound_amount', N'diff_qty', N'diff_amount')
                        then N'sum(a.' + quotename(@name) + N') as ' + quotename(@name)
                    when @name = N'first_outbound_date'
                        then N'isnull(min(nullif(a.first_outbound_date, '''')), '''') as first_outbound_date'
                    when @name = N'last_outbound_date' then N'max(a.last_outbound_date) as last_outbound_date'
                    when @name = N'today_outbounded' then N'max(a.today_outbounded) as today_outbounded'
                    else N'a.' + quotename(@name) end
            if @name not in (N'order_qty', N'order_amount', N'unit_amount', N'dist_qty', N'dist_amount', N'outbound_qty',
                             N'outbound_amount', N'diff_qty', N'diff_amount', N'first_outbound_date',
                             N'last_outbound_date', N'today_outbounded')
                set @group = @group + case when @group = N'' then N'' else N', ' end + N'a.' + quotename(@name)
        end

        if isnull(@orderby, '') = '' set @orderby = @out
        set @sql = N'select row_number() over (order by ' + @orderby + N') as id, a.* into ' + @table + N'
            from (select ' + @select + N'
                from (select w.bill_code, w.bill_date, w.customer_code, w.goods_code, w.color_code, w.[size], w.price,
                        w.unit_price, w.order_qty, w.order_amount, w.unit_amount, w.dist_qty, w.dist_amount,
                        w.outbound_qty, w.outbound_amount, w.diff_qty, w.diff_amount, w.first_outbound_date,
                        w.last_outbound_date, w.today_outbounded, cast(w.[state] as int) as [state],
                        o.Manual_ID as manual_code, o.Saleman as salesman_name,
                        convert(char(10), o.Input_Date, 120) as created_at, convert(char(10), o.PostedDate, 120) as audited_at,
                        o.[Type] as order_type, cast(o.Remark as varchar(500)) as remark,
                        rtrim(c.abbrev) as customer_abbrev, rtrim(c.Customer_Na) as customer_name, c.province, c.city,
                        v.avatar_url, v.name as goods_name, v.category_name as category, v.brand_name as brand,
                        v.year_name as [year], v.season_name as season, v.sex_name as sex, vc.color as color_name
                    from ' + quotename(@work) + N' w
                    inner join dbo.Orders o with (nolock) on o.OrderID = w.bill_code
                    inner join dbo.Customer c with (nolock) on c.Customer_ID = o.Customer_ID
                    inner join {{.AppSchemaName}}.v_goods v on v.id = w.goods_code
                    left join dbo.vgoodscolor vc on vc.goods_no = w.goods_code and vc.colorid = w.color_code) a'
            + case when @group = N'' then N'' else N' group by ' + @group end + N') a'
        exec sp_executesql @sql
        set @sql = N'create index ix_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N'a.id as rptid, a.id as ordidx, ' + @out + N', a.id as id'
    {{template "rpt_table_page" "a"}}
end
