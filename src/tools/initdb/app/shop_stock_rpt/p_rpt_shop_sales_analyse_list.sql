create procedure {{.AppSchemaName}}.p_rpt_shop_sales_analyse_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @show_gross_profit bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0,
    @PriceFieldSql varchar(1000) = 'b.DiscountPrice',
    @exclude_retail_order_id bit = 0,
    @jameng_cost_price_when_no_outbound varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- One row per shop that sold at retail: takings, cost, bills, attach rate, goods-colours sold and
    -- held, till money, member spending and top-ups, and the takings of the two comparison periods.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @same nvarchar(300), @ring nvarchar(300), @ids nvarchar(300),
        @details nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @where nvarchar(max), @order nvarchar(max),
        @joins nvarchar(max), @name nvarchar(50), @price nvarchar(1000), @params nvarchar(max), @b varchar(10),
        @e varchar(10)
    {{template "paged_report_tables" .}}
    select @same = @table + N'same', @ring = @table + N'ring', @ids = @table + N'_ids', @details = @table + N'_details'

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        {{template "drop_table_when_present" "@same"}}
        {{template "drop_table_when_present" "@ring"}}
        {{template "drop_table_when_present" "@ids"}}
        {{template "drop_table_when_present" "@details"}}
        if isnull(@erp_version, '') <> '' set @version635 = case when @erp_version = '635' then 1 else 0 end
        set @name = case when @customer_abbrev_as_name = 1 then N'Abbrev' else N'Customer_Na' end
        -- The handler builds the price expression from the configuration: only its own two columns.
        set @price = case when @PriceFieldSql like N'(case ct.Mathod WHEN %' and @PriceFieldSql not like N'%;%'
            and @PriceFieldSql not like N'%--%' then @PriceFieldSql else N'b.DiscountPrice' end
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            shop_id varchar(100) null, shop_name varchar(200) null, shop_type varchar(20) null,
            sales_amount numeric(18, 2) null default 0, cost_amount numeric(18, 2) null default 0,
            unit_amount numeric(18, 2) null default 0, quantity int null default 0, nongiveawayqty int null default 0,
            bill_count int null default 0, bill_over1_count int null default 0, skc_count int null default 0,
            total_skc_count int null default 0, received_amount numeric(18, 2) null default 0,
            backed_amount numeric(18, 2) null default 0, vip_amount numeric(18, 2) null default 0,
            vip_add_amount numeric(18, 2) null default 0, vip_add_amount_bill_count int null default 0,
            same_compare numeric(18, 4) not null default 0, ring_compare numeric(18, 4) not null default 0,
            shangqi_sales_amount numeric(18, 4) not null default 0, tongqi_sales_amount numeric(18, 4) not null default 0,
            liandailv numeric(18, 2) null, ldv_quantity int null default 0, ldv_bill_count int null default 0)
            create table ' + @same + N' (shop_id varchar(100) not null primary key, sales_amount numeric(18, 2) null)
            create table ' + @ring + N' (shop_id varchar(100) not null primary key, sales_amount numeric(18, 2) null)
            create table ' + @ids + N' (bill_id varchar(20) not null primary key, shop_id varchar(100) null,
                shop_name varchar(200) null, shop_type varchar(20) null, vip_id varchar(100) null)
            create table ' + @details + N' (shop_id varchar(100) null, shop_name varchar(200) null,
                shop_type varchar(20) null, goods_id varchar(100) null, price numeric(18, 2) null, quantity int null,
                nongiveawayqty int null, cost_price decimal(18, 2) null default 0)'
        exec sp_executesql @sql

        set @where = N''
        if @exclude_retail_order_id = 1 set @where = @where + N' and isnull(a.RetailOrderID, '''') = '''''
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.Customer_ID like ''%'' + @keywords + ''%'' or ct.Abbrev like ''%'' + @keywords
                + ''%'' or ct.Customer_Na like ''%'' + @keywords + ''%'')'
        {{- template "list_filter_conditions" .}}
        if isnull(@brand_id, '') <> '' and @version635 = 0
            set @where = @where + N' and (not exists (select 1 from dbo.CustBrand cb with (nolock) where cb.Customer_ID = a.Customer_ID)
                or exists (select 1 from dbo.CustBrand cb with (nolock) where cb.Customer_ID = a.Customer_ID and cb.Brand = @brand_id))'
        if @shop_mode = 1 set @where = @where + N' and ct.Mathod in (N''自营'', N''专柜'')'
        else if @shop_mode = 2 set @where = @where + N' and ct.Mathod in (N''加盟'', N''批发'', N''代理'')'
        set @where = @where + N' and {{template "retail_shop_right" "a.Customer_ID"}}'
            + N' and (@b = '''' or cast(a.CheckDate as date) >= cast(@b as date))'
            + N' and (@e = '''' or cast(a.CheckDate as date) <= cast(@e as date))'
        set @params = N'@userid varchar(100), @keywords varchar(100), {{template "list_filter_declarations" .}},
            @b varchar(10), @e varchar(10)'

        -- The comparison periods, each only with both of its days.
        if isnull(@billdate_tongqi_begin, '') <> '' and isnull(@billdate_tongqi_end, '') <> ''
        begin
            set @sql = N'insert into ' + @same + N' select a.Customer_ID, sum(' + @price + N' * b.Quantity)
                from dbo.vn_Check a with (nolock) inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
                inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
                where a.Posted = 1' + @where + N' group by a.Customer_ID'
            exec sp_executesql @sql, @params, @userid, @keywords, {{template "list_filter_arguments" .}}, @billdate_tongqi_begin,
                @billdate_tongqi_end
        end
        if isnull(@billdate_shangqi_begin, '') <> '' and isnull(@billdate_shangqi_end, '') <> ''
        begin
            set @sql = N'insert into ' + @ring + N' select a.Customer_ID, sum(' + @price + N' * b.Quantity)
                from dbo.vn_Check a with (nolock) inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
                inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
                where a.Posted = 1' + @where + N' group by a.Customer_ID'
            exec sp_executesql @sql, @params, @userid, @keywords, {{template "list_filter_arguments" .}}, @billdate_shangqi_begin,
                @billdate_shangqi_end
        end
        set @offset = 0
        select @b = isnull(@billdate_begin, ''), @e = isnull(@billdate_end, '')

        set @order = case @order_type
            when 'sales_amount_desc' then N' order by sum(d.price * d.quantity) desc'
            when 'sales_amount_asc' then N' order by sum(d.price * d.quantity)'
            when 'sales_quantity_desc' then N' order by sum(d.quantity) desc'
            when 'sales_quantity_asc' then N' order by sum(d.quantity)'
            when 'shop_code_asc' then N' order by d.shop_id'
            when 'shop_name_asc' then N' order by d.shop_name'
            else N'' end
        set @sql = N'insert into ' + @ids + N' select distinct a.CheckID, rtrim(a.Customer_ID), rtrim(ct.' + @name + N'),
                rtrim(ct.Mathod), isnull(a.vip_card, '''')
            from dbo.vn_Check a with (nolock) inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            where a.Posted = 1' + @where + N'
            insert into ' + @details + N' (shop_id, shop_name, shop_type, goods_id, price, quantity, nongiveawayqty)
            select i.shop_id, i.shop_name, i.shop_type, b.Goods_No, ' + @price + N', b.Quantity,
                case when b.Status = N''赠送'' then 0 else b.Quantity end
            from ' + @ids + N' i inner join dbo.vn_CheckGoods b with (nolock) on i.bill_id = b.CheckID
            left join dbo.Customer ct with (nolock) on i.shop_id = ct.Customer_ID
            create index idx_details on ' + @details + N' (shop_id, goods_id)
            update d set cost_price = isnull(p.CostPrice, 0) from ' + @details + N' d
                inner join dbo.vPlan p with (nolock) on d.goods_id = p.Goods_No where d.shop_type in (N''自营'', N''专柜'')
            update d set cost_price = f.UnitPrice from ' + @details + N' d
                cross apply (select top 1 dg.UnitPrice from dbo.Delivery dl with (nolock)
                    inner join dbo.DeliveryGoods dg with (nolock) on dl.DeliveryID = dg.DeliveryID
                    where dl.Posted = 1 and dl.Customer_ID = d.shop_id and dg.Goods_No = d.goods_id
                    order by dl.Delivery_Date, dl.DeliveryID) f
                where d.shop_type in (N''加盟'', N''代理'')'
            + case @jameng_cost_price_when_no_outbound
                when 'gbuprice' then N'
            update d set cost_price = g.buprice from ' + @details + N' d inner join dbo.Goods g with (nolock)
                on d.goods_id = g.Goods_No where d.shop_type in (N''加盟'', N''代理'') and isnull(d.cost_price, 0) = 0'
                when 'planprice' then N'
            update d set cost_price = p.CostPrice from ' + @details + N' d inner join dbo.vPlan p with (nolock)
                on d.goods_id = p.Goods_No where d.shop_type in (N''加盟'', N''代理'') and isnull(d.cost_price, 0) = 0'
                else N'' end + N'
            insert into ' + @table + N' (shop_id, shop_name, shop_type, quantity, sales_amount, unit_amount, cost_amount,
                nongiveawayqty)
            select d.shop_id, d.shop_name, d.shop_type, sum(d.quantity), sum(d.price * d.quantity),
                sum(g.UnitPrice * d.quantity), sum(d.cost_price * d.quantity), sum(d.nongiveawayqty)
            from ' + @details + N' d inner join dbo.Goods g with (nolock) on d.goods_id = g.Goods_No
            group by d.shop_id, d.shop_name, d.shop_type' + @order + N'
            create index idx_shop_id on ' + @table + N' (shop_id)
            create index idx_shop_type on ' + @table + N' (shop_type)
            drop table ' + @details
        exec sp_executesql @sql, @params, @userid, @keywords, {{template "list_filter_arguments" .}}, @b, @e

        set @sql = N'update r set vip_amount = v.amount from ' + @table + N' r inner join (select i.shop_id,
                sum(' + @price + N' * b.Quantity) amount from ' + @ids + N' i
                inner join dbo.vn_CheckGoods b with (nolock) on i.bill_id = b.CheckID
                left join dbo.Customer ct with (nolock) on i.shop_id = ct.Customer_ID
                where i.vip_id <> '''' group by i.shop_id) v on r.shop_id = v.shop_id
            update r set vip_add_amount = v.amount, vip_add_amount_bill_count = v.n from ' + @table + N' r
                inner join (select rtrim(Customer_ID) shop_id, sum(PayAmount) amount, count(distinct VipAddValueID) n
                    from dbo.VipAddValue with (nolock) where Posted = 1
                        and (@b = '''' or cast(VipAddValue_Date as date) >= cast(@b as date))
                        and (@e = '''' or cast(VipAddValue_Date as date) <= cast(@e as date))
                    group by rtrim(Customer_ID)) v on r.shop_id = v.shop_id
            update r set bill_count = v.n from ' + @table + N' r inner join (select shop_id, count(*) n from ' + @ids + N'
                group by shop_id) v on r.shop_id = v.shop_id
            update r set bill_over1_count = v.n from ' + @table + N' r inner join (select q.shop_id, count(*) n
                from (select i.shop_id, i.bill_id from ' + @ids + N' i inner join dbo.vn_CheckGoods b with (nolock)
                    on i.bill_id = b.CheckID group by i.shop_id, i.bill_id having sum(b.Quantity) > 1) q
                group by q.shop_id) v on r.shop_id = v.shop_id
            update r set skc_count = v.n from ' + @table + N' r inner join (select i.shop_id,
                count(distinct rtrim(b.Goods_No) + ''+.$~'' + rtrim(cd.ColorID)) n from ' + @ids + N' i
                inner join dbo.vn_CheckGoods b with (nolock) on i.bill_id = b.CheckID
                inner join dbo.vn_CheckDetail cd with (nolock) on b.CheckGoodsID = cd.CheckGoodsID
                group by i.shop_id) v on r.shop_id = v.shop_id
            update r set total_skc_count = v.n from ' + @table + N' r inner join (select rtrim(s.Customer_ID) shop_id,
                count(distinct rtrim(s.Goods_No) + ''+.$~'' + rtrim(sd.ColorID)) n from dbo.CStock s with (nolock)
                inner join dbo.CStockDetail sd with (nolock) on s.StockCode = sd.StockCode
                group by rtrim(s.Customer_ID)) v on r.shop_id = v.shop_id
            update r set received_amount = isnull(v.received, 0), backed_amount = isnull(v.backed, 0)
            from ' + @table + N' r inner join (select i.shop_id,
                    sum(case when isnull(c.PayMoney, 0) - isnull(c.Balance, 0) > 0 then isnull(c.PayMoney, 0) - isnull(c.Balance, 0) end) received,
                    -sum(case when isnull(c.PayMoney, 0) - isnull(c.Balance, 0) < 0 then isnull(c.PayMoney, 0) - isnull(c.Balance, 0) end) backed
                from ' + @ids + N' i inner join dbo.CheckPay c with (nolock) on i.bill_id = c.CheckID
                inner join dbo.RetailPayment p with (nolock) on c.PaymentID = p.PaymentID and isnull(p.NotInCome, 0) = 0
                group by i.shop_id) v on r.shop_id = v.shop_id
            update r set ldv_bill_count = v.bills, ldv_quantity = v.pieces,
                liandailv = cast(cast(v.pieces as decimal(18, 4)) / v.bills as decimal(18, 2))
            from ' + @table + N' r inner join (select q.shop_id, count(*) bills, sum(q.pieces) pieces
                from (select i.shop_id, i.bill_id, sum(b.Quantity) pieces from ' + @ids + N' i
                    inner join dbo.vn_CheckGoods b with (nolock) on i.bill_id = b.CheckID
                    where not exists (select 1 from dbo.vn_CheckGoods x with (nolock) where x.CheckID = i.bill_id
                        and x.Status in (N''换货'', N''退货''))
                    group by i.shop_id, i.bill_id) q group by q.shop_id) v on r.shop_id = v.shop_id
            where v.pieces > 0
            update r set tongqi_sales_amount = v.sales_amount,
                same_compare = round((r.sales_amount - v.sales_amount) / v.sales_amount * 100, 2)
            from ' + @table + N' r inner join ' + @same + N' v on r.shop_id = rtrim(v.shop_id) where v.sales_amount <> 0
            update r set shangqi_sales_amount = v.sales_amount,
                ring_compare = round((r.sales_amount - v.sales_amount) / v.sales_amount * 100, 2)
            from ' + @table + N' r inner join ' + @ring + N' v on r.shop_id = rtrim(v.shop_id) where v.sales_amount <> 0
            drop table ' + @same + N'
            drop table ' + @ring + N'
            drop table ' + @ids
        exec sp_executesql @sql, N'@b varchar(10), @e varchar(10)', @b, @e
    end

    set @joins = N''
    set @page = N't.id rptid, t.id, t.id ordidx, t.shop_id, t.shop_id shop_code, t.shop_name, t.shop_type,
        t.sales_amount, ' + case when @show_gross_profit = 1 then N't.cost_amount' else N'0 cost_amount' end + N',
        t.quantity, t.nongiveawayqty, t.bill_count, t.bill_over1_count, t.skc_count, t.total_skc_count,
        t.received_amount, t.backed_amount, t.vip_amount, t.vip_add_amount, t.vip_add_amount_bill_count,
        case when isnull(t.unit_amount, 0) = 0 then cast(0 as numeric(18, 2)) else cast(t.sales_amount / t.unit_amount as numeric(18, 2)) end avg_discount,
        case when isnull(t.sales_amount, 0) = 0 then cast(0 as numeric(18, 2)) else cast(t.vip_amount / t.sales_amount * 100 as numeric(18, 2)) end vip_pct,
        t.ldv_quantity, t.ldv_bill_count, t.liandailv, t.tongqi_sales_amount, t.same_compare,
        t.shangqi_sales_amount, t.ring_compare'
    {{template "shop_report_page" "t"}}
end
