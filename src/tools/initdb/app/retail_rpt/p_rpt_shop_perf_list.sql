create procedure {{.AppSchemaName}}.p_rpt_shop_perf_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @shangqi_begin varchar(10) = '',
    @shangqi_end varchar(10) = '',
    @tongqi_begin varchar(10) = '',
    @tongqi_end varchar(10) = '',
    @PriceFieldSql varchar(1000) = 'b.DiscountPrice',
    @exclude_retail_order_id bit = 0,
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = '',
    @jameng_cost_price_when_no_outbound varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- One row per retail shop of the period: sales, cost, bills, SKCs, takings, VIP figures, the
    -- previous and last year's period, link sales and the sales target. Values stay parameters of
    -- the statements; id tables are named quoted; the price expression and the output list are
    -- texts the server builds from its own settings and column map.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @bills nvarchar(max),
        @out nvarchar(max), @order nvarchar(max), @page nvarchar(max), @params nvarchar(max), @k int,
        @cb varchar(10), @ce varchar(10)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a."shop_code",a."shop_abbrev",a."shop_name",a."opn_mode",a."region",a."shop_group",a."province",'
            + N'a."city",a."quantity",a."nongiveawayqty",a."sales_amount",a."cost_amount",a."unit_amount",'
            + N'a."gross_profit",a."gross_margin",a."bill_count",a."bill_over1_count",a."skc_count",'
            + N'a."total_skc_count",a."received_amount",a."backed_amount",a."vip_amount",a."vip_add_amount",'
            + N'a."vip_add_amount_bill_count",a."same_compare",a."ring_compare",a."shangqi_quantity",'
            + N'a."shangqi_sales_amount",a."tongqi_quantity",a."tongqi_sales_amount",a."liandailv",a."ldv_quantity",'
            + N'a."ldv_bill_count",a."sales_target_amount",a."sales_target_wcl",a."avg_discount",a."vip_pct",'
            + N'a."received_money",a."dongxiaolv"'
        else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        if @date_begin = '0000-01-01' set @date_begin = ''
        if @date_end = '0000-01-01' set @date_end = ''
        if @shangqi_begin = '0000-01-01' set @shangqi_begin = ''
        if @shangqi_end = '0000-01-01' set @shangqi_end = ''
        if @tongqi_begin = '0000-01-01' set @tongqi_begin = ''
        if @tongqi_end = '0000-01-01' set @tongqi_end = ''

        -- The shop conditions, for the period's bills and for both comparison periods.
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        if isnull(@shop_brands, '') <> ''
            set @where = @where + N' and (not exists (select 1 from dbo.CustBrand cb with (nolock) where cb.Customer_ID = ct.Customer_ID)
                or exists (select 1 from dbo.CustBrand cb with (nolock) where cb.Customer_ID = ct.Customer_ID
                    and cb.Brand in (select id from ' + quotename(@shop_brands) + N')))'
        set @bills = N' from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
            where a.Posted = 1' + case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
            + @where
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @b varchar(10), @e varchar(10)'

        create table #bills (bill_id varchar(50) not null, shop_id varchar(50) not null, vip_id varchar(50) not null,
            opn_mode varchar(20) null)
        set @sql = N'insert into #bills (bill_id, shop_id, vip_id, opn_mode)
            select a.CheckID, a.Customer_ID, isnull(a.Vip_Card, ''''), ct.Mathod' + @bills
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.CheckDate as date) >= @b' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.CheckDate as date) <= @e' else N'' end
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @date_begin, @date_end
        create index idx_bill on #bills (bill_id)
        create index idx_shop on #bills (shop_id)

        create table #lines (shop_id varchar(50) not null, opn_mode varchar(20) null, goods_id varchar(50) not null,
            price decimal(18, 2) null, quantity int null, nongiveawayqty int null, cost_price decimal(18, 2) null)
        set @sql = N'insert into #lines (shop_id, opn_mode, goods_id, price, quantity, nongiveawayqty, cost_price)
            select t.shop_id, t.opn_mode, b.Goods_No, ' + @PriceFieldSql + N', b.Quantity,
                case when b.Status = N''赠送'' then 0 else b.Quantity end, 0
            from #bills t
            inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
            inner join dbo.Customer ct with (nolock) on ct.Customer_ID = t.shop_id'
        exec sp_executesql @sql
        create index idx_shop_goods on #lines (shop_id, goods_id)

        {{template "retail_line_costs" .}}

        select l.shop_id shop_code, max(ct.abbrev) shop_abbrev, max(ct.Customer_Na) shop_name, max(ct.Mathod) opn_mode,
            max(ct.Region) region, max(ct.[group]) shop_group, max(ct.province) province, max(ct.city) city,
            sum(l.quantity) quantity, sum(l.nongiveawayqty) nongiveawayqty, sum(l.price * l.quantity) sales_amount,
            sum(l.cost_price * l.quantity) cost_amount, sum(g.UnitPrice * l.quantity) unit_amount,
            isnull(sum(l.price * l.quantity), 0) - isnull(sum(l.cost_price * l.quantity), 0) gross_profit,
            cast('-' as varchar(20)) gross_margin, cast(0 as int) bill_count, cast(0 as int) bill_over1_count,
            cast(0 as int) skc_count, cast(0 as int) total_skc_count, cast(0 as decimal(18, 2)) received_amount,
            cast(0 as decimal(18, 2)) backed_amount, cast(0 as decimal(18, 2)) vip_amount,
            cast(0 as decimal(18, 2)) vip_add_amount, cast(0 as int) vip_add_amount_bill_count,
            cast('-' as varchar(20)) same_compare, cast('-' as varchar(20)) ring_compare, cast(0 as int) shangqi_quantity,
            cast(0 as decimal(18, 2)) shangqi_sales_amount, cast(0 as int) tongqi_quantity,
            cast(0 as decimal(18, 2)) tongqi_sales_amount, cast('-' as varchar(20)) liandailv, cast(0 as int) ldv_quantity,
            cast(0 as int) ldv_bill_count, cast(0 as decimal(18, 2)) sales_target_amount,
            cast('-' as varchar(20)) sales_target_wcl, cast(0 as decimal(18, 2)) avg_discount,
            cast('-' as varchar(20)) vip_pct, cast(0 as decimal(18, 2)) received_money, cast('-' as varchar(20)) dongxiaolv,
            cast(0 as decimal(18, 2)) kedanjia, cast(0 as decimal(18, 2)) jiandanjia, cast('-' as varchar(20)) liandanlv
        into #shops
        from #lines l
        inner join dbo.Goods g with (nolock) on g.Goods_No = l.goods_id
        inner join dbo.Customer ct with (nolock) on ct.Customer_ID = l.shop_id
        group by l.shop_id
        create index idx_shop on #shops (shop_code)

        set @sql = N'update s set vip_amount = v.amount from #shops s inner join (select t.shop_id, sum('
            + @PriceFieldSql + N' * b.Quantity) amount from #bills t
                inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                inner join dbo.Customer ct with (nolock) on ct.Customer_ID = t.shop_id
                where t.vip_id <> '''' group by t.shop_id) v on v.shop_id = s.shop_code'
        exec sp_executesql @sql

        update s set vip_add_amount = v.amount, vip_add_amount_bill_count = v.bills
        from #shops s
        inner join (select Customer_ID, sum(PayAmount) amount, count(distinct VipAddValueID) bills
            from dbo.VipAddValue with (nolock)
            where Posted = 1
                and (isnull(@date_begin, '') = '' or cast(VipAddValue_Date as date) >= @date_begin)
                and (isnull(@date_end, '') = '' or cast(VipAddValue_Date as date) <= @date_end)
            group by Customer_ID) v on v.Customer_ID = s.shop_code

        update s set bill_count = c.bills from #shops s
        inner join (select shop_id, count(*) bills from #bills group by shop_id) c on c.shop_id = s.shop_code

        update s set bill_over1_count = c.bills from #shops s
        inner join (select q.shop_id, count(*) bills from (select t.shop_id, t.bill_id from #bills t
                inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                group by t.shop_id, t.bill_id having sum(b.Quantity) > 1) q group by q.shop_id) c
            on c.shop_id = s.shop_code

        update s set skc_count = c.skc from #shops s
        inner join (select t.shop_id, count(distinct rtrim(b.Goods_No) + '+.$~' + rtrim(d.ColorID)) skc from #bills t
                inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                inner join dbo.vn_CheckDetail d with (nolock) on d.CheckGoodsID = b.CheckGoodsID
                group by t.shop_id) c on c.shop_id = s.shop_code

        update s set total_skc_count = c.skc from #shops s
        inner join (select cs.Customer_ID, count(distinct rtrim(cs.Goods_No) + '+.$~' + rtrim(cd.ColorID)) skc
                from dbo.CStock cs with (nolock)
                inner join dbo.CStockDetail cd with (nolock) on cd.StockCode = cs.StockCode
                where cs.Customer_ID in (select shop_code from #shops)
                group by cs.Customer_ID) c on c.Customer_ID = s.shop_code

        update s set received_amount = isnull(p.received, 0), backed_amount = isnull(p.backed, 0) from #shops s
        inner join (select t.shop_id,
                sum(case when isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) > 0 then isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) else 0 end) received,
                -sum(case when isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) < 0 then isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0) else 0 end) backed
            from #bills t
            inner join dbo.CheckPay cp with (nolock) on cp.CheckID = t.bill_id
            inner join dbo.Retailpayment rp with (nolock) on rp.PaymentID = cp.PaymentID and isnull(rp.NotInCome, 0) = 0
            group by t.shop_id) p on p.shop_id = s.shop_code

        -- Link sales: bills without an exchanged or returned line.
        update s set ldv_bill_count = l.bills, ldv_quantity = l.qty from #shops s
        inner join (select q.shop_id, count(*) bills, sum(q.qty) qty from (select t.shop_id, t.bill_id, sum(b.Quantity) qty
                from #bills t inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_id
                where not exists (select 1 from dbo.vn_CheckGoods x with (nolock) where x.CheckID = t.bill_id
                    and x.Status in (N'换货', N'退货'))
                group by t.shop_id, t.bill_id) q group by q.shop_id having sum(q.qty) > 0) l on l.shop_id = s.shop_code
        update #shops set liandailv = case when ldv_bill_count = 0 then '-'
            else cast(cast(ldv_quantity * 1.0 / ldv_bill_count as decimal(18, 2)) as varchar(20)) end

        -- The same period last year (1) and the previous period (2), each only with both bounds.
        create table #cmp (kind int not null, shop_id varchar(50) not null, sales_quantity int null,
            sales_amount decimal(18, 2) null)
        set @sql = N'insert into #cmp (kind, shop_id, sales_quantity, sales_amount)
            select @k, a.Customer_ID, sum(b.Quantity), sum(' + @PriceFieldSql + N' * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = a.CheckID
            where a.Posted = 1' + case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
            + @where + N' and cast(a.CheckDate as date) >= @b and cast(a.CheckDate as date) <= @e group by a.Customer_ID'
        set @k = 1
        while @k <= 2
        begin
            set @cb = case when @k = 1 then @tongqi_begin else @shangqi_begin end
            set @ce = case when @k = 1 then @tongqi_end else @shangqi_end end
            if isnull(@cb, '') <> '' and isnull(@ce, '') <> ''
                exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}, @b varchar(10), @e varchar(10), @k int',
                    @userid, {{template "list_filter_arguments" .}}, @cb, @ce, @k
            set @k = @k + 1
        end
        update s set tongqi_sales_amount = m.sales_amount, tongqi_quantity = m.sales_quantity,
            same_compare = {{template "retail_rate_text" "(isnull(s.sales_amount, 0) - m.sales_amount) / m.sales_amount"}}
        from #shops s inner join #cmp m on m.shop_id = s.shop_code and m.kind = 1 where isnull(m.sales_amount, 0) <> 0
        update s set shangqi_sales_amount = m.sales_amount, shangqi_quantity = m.sales_quantity,
            ring_compare = {{template "retail_rate_text" "(isnull(s.sales_amount, 0) - m.sales_amount) / m.sales_amount"}}
        from #shops s inner join #cmp m on m.shop_id = s.shop_code and m.kind = 2 where isnull(m.sales_amount, 0) <> 0
        drop table #cmp

        if isnull(@erp_version, '') <> '635'
            update s set sales_target_amount = isnull(t.amount, 0) from #shops s
            inner join (select g.Customer_ID, sum(d.Amount) amount
                from dbo.CustomerPerformanceGuide g with (nolock)
                inner join dbo.CustomerPerformanceGuideDay d with (nolock) on d.ParentID = g.ID
                where (isnull(@date_begin, '') = '' or cast(cast(g.[Year] as varchar(4)) + '-' + cast(d.[Month] as varchar(2)) + '-'
                        + cast(d.[Day] as varchar(2)) as date) >= @date_begin)
                    and (isnull(@date_end, '') = '' or cast(cast(g.[Year] as varchar(4)) + '-' + cast(d.[Month] as varchar(2)) + '-'
                        + cast(d.[Day] as varchar(2)) as date) <= @date_end)
                group by g.Customer_ID) t on t.Customer_ID = s.shop_code

        update #shops set
            gross_margin = case when isnull(sales_amount, 0) = 0 then '-' else {{template "retail_rate_text" "gross_profit / sales_amount"}} end,
            avg_discount = case when isnull(unit_amount, 0) = 0 then 0 else cast(sales_amount / unit_amount as numeric(18, 2)) end,
            vip_pct = case when isnull(sales_amount, 0) = 0 then '-' else {{template "retail_rate_text" "vip_amount / sales_amount"}} end,
            sales_target_wcl = case when isnull(sales_target_amount, 0) = 0 then '-'
                else {{template "retail_rate_text" "sales_amount / sales_target_amount"}} end,
            received_money = isnull(sales_amount, 0) + isnull(vip_add_amount, 0),
            dongxiaolv = case when total_skc_count = 0 then '-' else {{template "retail_rate_text" "1.0 * skc_count / total_skc_count"}} end,
            kedanjia = case when bill_count = 0 then 0 else cast(sales_amount / bill_count as numeric(18, 2)) end,
            jiandanjia = case when isnull(quantity, 0) = 0 then 0 else cast(sales_amount / quantity as numeric(18, 2)) end,
            liandanlv = case when bill_count = 0 then '-' else {{template "retail_rate_text" "1.0 * bill_over1_count / bill_count"}} end

        set @order = case when isnull(@orderby, '') = '' then @out else @orderby end
        set @sql = N'select row_number() over (order by ' + @order + N') id, a.shop_code resid, ' + @out
            + N' into ' + @table + N' from #shops a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #lines
        drop table #bills
        drop table #shops
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, ' + replace(@out, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
