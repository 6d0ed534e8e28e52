{{/*
Blocks of the retail report procedures. Each is text that the procedures share word for word.
*/ -}}

{{- /* The user's shop rights over the shop of a retail bill (its Customer row under the alias ct),
which every retail report applies unless @ignoreright: RightCust, '全部' for all shops. Appends to
@where, which the caller's statement takes with @userid as a parameter; the shop lists follow from
the report's filters (list_filter_conditions). */ -}}
{{define "retail_bill_shop_right"}}if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = ct.Customer_ID or rc.Customer_ID = N''全部''))'{{end -}}

{{- /* A rate text of at most 20 characters: the division given as the dot, times 100 with two
decimals and '%'. The caller writes the test of the divisor. */ -}}
{{define "retail_rate_text"}}cast(cast({{.}} * 100 as numeric(18, 2)) as varchar(18)) + '%'{{end -}}

{{- /* The parameters of the shop, region and group summaries of retail performance, after
list_parameters. */ -}}
{{define "shop_perf_sum_parameters"}}@extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @shangqi_begin varchar(10) = '',
    @shangqi_end varchar(10) = '',
    @tongqi_begin varchar(10) = '',
    @tongqi_end varchar(10) = '',{{template "list_filter_parameters" .}}
    @PriceFieldSql varchar(1000) = 'b.DiscountPrice',
    @exclude_retail_order_id bit = 0,
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = '',
    @jameng_cost_price_when_no_outbound varchar(50) = ''{{end -}}

{{- /* The summaries' work, for one key: the procedure declares @kexpr (the key over the shop's
Customer row ct: the shop, its region or its group), @kcols (the key columns of a summary row, as
aggregates over ct), @knames (their names) and @out (the default output list), then calls the
block. Every figure is grouped by the key; the shop conditions hold for the bills, the
comparison periods, the top-ups, the stock SKCs and the targets alike. The bill list r<tag>_detail
stays after the run. */ -}}
{{define "shop_perf_sum_body"}}declare @table nvarchar(300), @detail nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @page nvarchar(max), @params nvarchar(max), @k int, @cb varchar(10), @ce varchar(10)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @detail = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail')
    if isnull(@rawoutfields, '') <> '' set @out = @rawoutfields

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@detail"}}
        set @offset = 0
        if @date_begin = '0000-01-01' set @date_begin = ''
        if @date_end = '0000-01-01' set @date_end = ''
        if @shangqi_begin = '0000-01-01' set @shangqi_begin = ''
        if @shangqi_end = '0000-01-01' set @shangqi_end = ''
        if @tongqi_begin = '0000-01-01' set @tongqi_begin = ''
        if @tongqi_end = '0000-01-01' set @tongqi_end = ''
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        set @params = N'@userid varchar(100), @b varchar(10), @e varchar(10)'

        set @sql = N'select a.CheckID bill_id, a.Customer_ID shop_id, ' + @kexpr + N' kval, isnull(a.Vip_Card, '''') vip_id,
                ct.Mathod opn_mode
            into ' + @detail + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            where a.Posted = 1' + case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.CheckDate as date) >= @b' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.CheckDate as date) <= @e' else N'' end
            + @where + N'
            create index idx_bill_id on ' + @detail + N' (bill_id)
            create index idx_shop_id on ' + @detail + N' (shop_id)
            create index idx_opn_mode on ' + @detail + N' (opn_mode)
            create index idx_key on ' + @detail + N' (kval)'
        exec sp_executesql @sql, @params, @userid, @date_begin, @date_end

        create table #lines (shop_id varchar(50) not null, opn_mode varchar(20) null, goods_id varchar(50) not null,
            price decimal(18, 2) null, quantity int null, nongiveawayqty int null, cost_price decimal(18, 2) null)
        set @sql = N'insert into #lines (shop_id, opn_mode, goods_id, price, quantity, nongiveawayqty, cost_price)
            select a.shop_id, a.opn_mode, b.Goods_No, ' + @PriceFieldSql + N', b.Quantity,
                case when b.Status = N''赠送'' then 0 else b.Quantity end, 0
            from ' + @detail + N' a
            left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.shop_id
            inner join dbo.vn_CheckGoods b with (nolock) on a.bill_id = b.CheckID'
        exec sp_executesql @sql
        create index idx_sid_gid on #lines (shop_id, goods_id)
        {{template "retail_line_costs" .}}

        create table #sum (kval varchar(100) not null, shop_code varchar(50) null, shop_abbrev varchar(100) null,
            shop_name varchar(200) null, opn_mode varchar(20) null, region varchar(50) null, shop_group varchar(50) null,
            province varchar(50) null, city varchar(50) null, quantity int null, nongiveawayqty int null,
            sales_amount decimal(18, 2) null, cost_amount decimal(18, 2) null, unit_amount decimal(18, 2) null,
            gross_profit decimal(18, 2) null, gross_margin varchar(20) not null default '-', bill_count int not null default 0,
            bill_over1_count int not null default 0, skc_count int not null default 0, total_skc_count int not null default 0,
            received_amount decimal(18, 2) not null default 0, backed_amount decimal(18, 2) not null default 0,
            vip_amount decimal(18, 2) not null default 0, vip_add_amount decimal(18, 2) not null default 0,
            vip_add_amount_bill_count int not null default 0, same_compare decimal(18, 2) not null default 0,
            ring_compare decimal(18, 2) not null default 0, shangqi_quantity int not null default 0,
            shangqi_sales_amount decimal(18, 2) not null default 0, tongqi_quantity int not null default 0,
            tongqi_sales_amount decimal(18, 2) not null default 0, liandailv varchar(20) not null default '-',
            ldv_quantity int not null default 0, ldv_bill_count int not null default 0,
            sales_target_amount decimal(18, 2) not null default 0, sales_target_wcl decimal(18, 2) not null default 0,
            avg_discount decimal(18, 2) not null default 0, vip_pct varchar(20) not null default '-',
            received_money decimal(18, 2) not null default 0, dongxiaolv varchar(20) not null default '-',
            kedanjia decimal(18, 2) not null default 0, jiandanjia decimal(18, 2) not null default 0,
            liandanlv varchar(20) not null default '-')
        set @sql = N'insert into #sum (kval, ' + @knames + N', quantity, nongiveawayqty,
                sales_amount, cost_amount, unit_amount, gross_profit)
            select ' + @kexpr + N', ' + @kcols + N', sum(a.quantity), sum(a.nongiveawayqty), sum(a.price * a.quantity),
                sum(a.cost_price * a.quantity), sum(g.UnitPrice * a.quantity),
                isnull(sum(a.price * a.quantity), 0) - isnull(sum(a.cost_price * a.quantity), 0)
            from #lines a
            inner join dbo.Goods g with (nolock) on a.goods_id = g.Goods_No
            inner join dbo.Customer ct with (nolock) on a.shop_id = ct.Customer_ID
            group by ' + @kexpr
        exec sp_executesql @sql
        drop table #lines

        -- The figures of the listed bills, by key.
        set @sql = N'update s set vip_amount = v.amount from #sum s inner join (select t.kval, sum('
                + @PriceFieldSql + N' * b.Quantity) amount from ' + @detail + N' t
                inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                inner join dbo.Customer ct with (nolock) on ct.Customer_ID = t.shop_id
                where t.vip_id <> '''' group by t.kval) v on v.kval = s.kval
            update s set bill_count = c.bills from #sum s
            inner join (select kval, count(*) bills from ' + @detail + N' group by kval) c on c.kval = s.kval
            update s set bill_over1_count = c.bills from #sum s
            inner join (select q.kval, count(*) bills from (select t.kval, t.bill_id from ' + @detail + N' t
                    inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                    group by t.kval, t.bill_id having sum(b.Quantity) > 1) q group by q.kval) c on c.kval = s.kval
            update s set skc_count = c.skc from #sum s
            inner join (select t.kval, count(distinct rtrim(b.Goods_No) + ''+.$~'' + rtrim(d.ColorID)) skc from ' + @detail + N' t
                    inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                    inner join dbo.vn_CheckDetail d with (nolock) on d.CheckGoodsID = b.CheckGoodsID
                    group by t.kval) c on c.kval = s.kval
            update s set received_amount = isnull(p.received, 0), backed_amount = isnull(p.backed, 0) from #sum s
            inner join (select t.kval,
                    sum(case when isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) > 0 then isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) else 0 end) received,
                    -sum(case when isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) < 0 then isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) else 0 end) backed
                from ' + @detail + N' t
                inner join dbo.CheckPay cp with (nolock) on cp.CheckID = t.bill_id
                inner join dbo.Retailpayment rp with (nolock) on rp.PaymentID = cp.PaymentID and isnull(rp.NotInCome, 0) = 0
                group by t.kval) p on p.kval = s.kval
            update s set ldv_bill_count = l.bills, ldv_quantity = l.qty from #sum s
            inner join (select q.kval, count(*) bills, sum(q.qty) qty from (select t.kval, t.bill_id, sum(b.Quantity) qty
                    from ' + @detail + N' t inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                    where not exists (select 1 from dbo.vn_CheckGoods x with (nolock) where x.CheckID = t.bill_id
                        and x.Status in (N''换货'', N''退货''))
                    group by t.kval, t.bill_id) q group by q.kval having sum(q.qty) > 0) l on l.kval = s.kval'
        exec sp_executesql @sql
        update #sum set liandailv = case when ldv_bill_count = 0 then '-'
            else cast(cast(ldv_quantity * 1.0 / ldv_bill_count as decimal(18, 2)) as varchar(20)) end

        -- The shops of a key: top-ups, stock SKCs and targets under the same shop conditions.
        set @sql = N'update s set vip_add_amount = v.amount, vip_add_amount_bill_count = v.bills from #sum s
            inner join (select ' + @kexpr + N' kval, sum(va.PayAmount) amount, count(distinct va.VipAddValueID) bills
                from dbo.VipAddValue va with (nolock)
                inner join dbo.Customer ct with (nolock) on ct.Customer_ID = va.Customer_ID
                where va.Posted = 1' + @where
                + case when isnull(@date_begin, '') <> '' then N' and cast(va.VipAddValue_Date as date) >= @b' else N'' end
                + case when isnull(@date_end, '') <> '' then N' and cast(va.VipAddValue_Date as date) <= @e' else N'' end
                + N' group by ' + @kexpr + N') v on v.kval = s.kval
            update s set total_skc_count = c.skc from #sum s
            inner join (select ' + @kexpr + N' kval, count(distinct rtrim(cs.Goods_No) + ''+.$~'' + rtrim(cd.ColorID)) skc
                from dbo.CStock cs with (nolock)
                inner join dbo.CStockDetail cd with (nolock) on cd.StockCode = cs.StockCode
                inner join dbo.Customer ct with (nolock) on ct.Customer_ID = cs.Customer_ID
                where 1 = 1' + @where + N' group by ' + @kexpr + N') c on c.kval = s.kval'
        exec sp_executesql @sql, @params, @userid, @date_begin, @date_end
        if isnull(@erp_version, '') <> '635'
        begin
            set @sql = N'update s set sales_target_amount = isnull(t.amount, 0) from #sum s
                inner join (select ' + @kexpr + N' kval, sum(d.Amount) amount
                    from dbo.CustomerPerformanceGuide pg with (nolock)
                    inner join dbo.CustomerPerformanceGuideDay d with (nolock) on d.ParentID = pg.ID
                    inner join dbo.Customer ct with (nolock) on ct.Customer_ID = pg.Customer_ID
                    where 1 = 1' + @where
                    + case when isnull(@date_begin, '') <> '' then N' and cast(cast(pg.[Year] as varchar(4)) + ''-'' + cast(d.[Month] as varchar(2))
                        + ''-'' + cast(d.[Day] as varchar(2)) as date) >= @b' else N'' end
                    + case when isnull(@date_end, '') <> '' then N' and cast(cast(pg.[Year] as varchar(4)) + ''-'' + cast(d.[Month] as varchar(2))
                        + ''-'' + cast(d.[Day] as varchar(2)) as date) <= @e' else N'' end
                    + N' group by ' + @kexpr + N') t on t.kval = s.kval'
            exec sp_executesql @sql, @params, @userid, @date_begin, @date_end
        end

        -- The same period a year earlier (1) and the previous period (2), each only with both bounds.
        create table #cmp (kind int not null, kval varchar(100) not null, sales_quantity int null, sales_amount decimal(18, 2) null)
        set @sql = N'insert into #cmp (kind, kval, sales_quantity, sales_amount)
            select @k, ' + @kexpr + N', sum(b.Quantity), sum(' + @PriceFieldSql + N' * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
            where a.Posted = 1' + case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
            + @where + N' and cast(a.CheckDate as date) >= @b and cast(a.CheckDate as date) <= @e group by ' + @kexpr
        set @k = 1
        while @k <= 2
        begin
            set @cb = case when @k = 1 then @tongqi_begin else @shangqi_begin end
            set @ce = case when @k = 1 then @tongqi_end else @shangqi_end end
            if isnull(@cb, '') <> '' and isnull(@ce, '') <> ''
                exec sp_executesql @sql, N'@userid varchar(100), @b varchar(10), @e varchar(10), @k int', @userid, @cb, @ce, @k
            set @k = @k + 1
        end
        update s set tongqi_sales_amount = m.sales_amount, tongqi_quantity = isnull(m.sales_quantity, 0),
            same_compare = cast((isnull(s.sales_amount, 0) - m.sales_amount) / m.sales_amount * 100 as numeric(18, 2))
        from #sum s inner join #cmp m on m.kval = s.kval and m.kind = 1 where isnull(m.sales_amount, 0) <> 0
        update s set shangqi_sales_amount = m.sales_amount, shangqi_quantity = isnull(m.sales_quantity, 0),
            ring_compare = cast((isnull(s.sales_amount, 0) - m.sales_amount) / m.sales_amount * 100 as numeric(18, 2))
        from #sum s inner join #cmp m on m.kval = s.kval and m.kind = 2 where isnull(m.sales_amount, 0) <> 0
        drop table #cmp

        update #sum set
            gross_margin = case when isnull(sales_amount, 0) = 0 then '-' else {{template "retail_rate_text" "gross_profit / sales_amount"}} end,
            avg_discount = case when isnull(unit_amount, 0) = 0 then 0 else cast(sales_amount / unit_amount as numeric(18, 2)) end,
            vip_pct = case when isnull(sales_amount, 0) = 0 then '-' else {{template "retail_rate_text" "vip_amount / sales_amount"}} end,
            sales_target_wcl = case when isnull(sales_target_amount, 0) = 0 then 0
                else cast(sales_amount / sales_target_amount * 100 as numeric(18, 2)) end,
            received_money = isnull(sales_amount, 0) + isnull(vip_add_amount, 0),
            dongxiaolv = case when total_skc_count = 0 then '-' else {{template "retail_rate_text" "1.0 * skc_count / total_skc_count"}} end,
            kedanjia = case when bill_count = 0 then 0 else cast(sales_amount / bill_count as numeric(18, 2)) end,
            jiandanjia = case when isnull(quantity, 0) = 0 then 0 else cast(sales_amount / quantity as numeric(18, 2)) end,
            liandanlv = case when bill_count = 0 then '-' else {{template "retail_rate_text" "1.0 * bill_over1_count / bill_count"}} end

        set @sql = N'select row_number() over (order by ' + case when isnull(@orderby, '') = '' then @out else @orderby end
            + N') id, a.kval resid, ' + @out + N' into ' + @table + N' from #sum a
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #sum
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, ' + replace(@out, N'a.', N't.')
    {{template "rpt_table_page" "t"}}{{end -}}


{{- /* The cost price of the goods lines in #lines (shop_id, opn_mode, goods_id, cost_price): the
planned cost in shops run by the company, the price of the first posted delivery of the goods to the
shop in the others, then for those never delivered the fallback that
@jameng_cost_price_when_no_outbound names (gbuprice, planprice). */ -}}
{{define "retail_line_costs"}}update l set cost_price = isnull(p.CostPrice, 0)
        from #lines l inner join dbo.vplan p with (nolock) on p.Goods_No = l.goods_id
        where l.opn_mode in (N'自营', N'专柜')
        update l set cost_price = f.UnitPrice
        from #lines l
        inner join (select dv.Customer_ID, dg.Goods_No, dg.UnitPrice,
                row_number() over (partition by dv.Customer_ID, dg.Goods_No order by dv.Delivery_Date, dv.DeliveryID) rn
            from dbo.Delivery dv with (nolock)
            inner join dbo.DeliveryGoods dg with (nolock) on dg.DeliveryID = dv.DeliveryID
            where dv.Posted = 1
                and exists (select 1 from #lines x where x.shop_id = dv.Customer_ID and x.goods_id = dg.Goods_No)) f
            on f.Customer_ID = l.shop_id and f.Goods_No = l.goods_id and f.rn = 1
        where l.opn_mode in (N'加盟', N'代理')
        if @jameng_cost_price_when_no_outbound = 'gbuprice'
            update l set cost_price = g.buprice
            from #lines l inner join dbo.Goods g with (nolock) on g.Goods_No = l.goods_id
            where l.opn_mode in (N'加盟', N'代理') and isnull(l.cost_price, 0) = 0
        if @jameng_cost_price_when_no_outbound = 'planprice'
            update l set cost_price = p.CostPrice
            from #lines l inner join dbo.vplan p with (nolock) on p.Goods_No = l.goods_id
            where l.opn_mode in (N'加盟', N'代理') and isnull(l.cost_price, 0) = 0{{end -}}

{{- /* The measures of the summaries' default output list, after their key columns. */ -}}
{{define "shop_perf_sum_measures"}}N'a."quantity",a."nongiveawayqty",a."sales_amount",a."cost_amount",a."unit_amount",'
        + N'a."gross_profit",a."gross_margin",a."bill_count",a."bill_over1_count",a."skc_count",a."total_skc_count",'
        + N'a."received_amount",a."backed_amount",a."vip_amount",a."vip_add_amount",a."vip_add_amount_bill_count",'
        + N'a."same_compare",a."ring_compare",a."shangqi_quantity",a."shangqi_sales_amount",a."tongqi_quantity",'
        + N'a."tongqi_sales_amount",a."liandailv",a."ldv_quantity",a."ldv_bill_count",a."sales_target_amount",'
        + N'a."sales_target_wcl",a."avg_discount",a."vip_pct",a."received_money",a."dongxiaolv"'{{end -}}
