create procedure {{.AppSchemaName}}.p_rpt_retail_zrxszz_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Per shop the sales target of the period beside its sales, the same period one year back, the
    -- discount rates, the bills and their shares by pieces, and the shares of new and returning
    -- members (registered in the period or before it).
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @tb varchar(10), @te varchar(10)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        set @tb = case when isnull(@date_begin, '') = '' then '' else convert(char(10), dateadd(year, -1, cast(@date_begin as date)), 120) end
        set @te = case when isnull(@date_end, '') = '' then '' else convert(char(10), dateadd(year, -1, cast(@date_end as date)), 120) end
        set @params = N'@userid varchar(100), @b varchar(10), @e varchar(10), @k int'

        create table #bills (k int not null, shop_id varchar(50) not null, bill_id varchar(50) not null, vip varchar(50) null,
            quantity int null, amount decimal(18, 2) null, unit_amount decimal(18, 2) null)
        set @sql = N'insert into #bills (k, shop_id, bill_id, vip, quantity, amount, unit_amount)
            select @k, a.Customer_ID, a.CheckID, nullif(a.vip_card, ''''), sum(b.Quantity), sum(b.DiscountPrice * b.Quantity),
                sum(g.UnitPrice * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and (isnull(@b, '''') = '''' or cast(a.CheckDate as date) >= cast(@b as date))
                and (isnull(@e, '''') = '''' or cast(a.CheckDate as date) <= cast(@e as date))' + @where + N'
            group by a.Customer_ID, a.CheckID, nullif(a.vip_card, '''')'
        exec sp_executesql @sql, @params, @userid, @date_begin, @date_end, 0
        -- The same period a year earlier only with a period.
        if isnull(@date_begin, '') <> '' or isnull(@date_end, '') <> ''
            exec sp_executesql @sql, @params, @userid, @tb, @te, 1

        create table #sum (shop_id varchar(50) not null primary key, sales_target decimal(18, 2) not null default 0)
        insert into #sum (shop_id) select distinct shop_id from #bills
        set @sql = N'insert into #sum (shop_id) select pg.Customer_ID from dbo.CustomerPerformanceGuide pg with (nolock)
                inner join dbo.Customer ct with (nolock) on ct.Customer_ID = pg.Customer_ID
                where not exists (select 1 from #sum s where s.shop_id = pg.Customer_ID)' + @where + N'
                group by pg.Customer_ID'
        exec sp_executesql @sql, N'@userid varchar(100)', @userid
        update s set sales_target = t.amount from #sum s
        inner join (select pg.Customer_ID, sum(d.Amount) amount
            from dbo.CustomerPerformanceGuide pg with (nolock)
            inner join dbo.CustomerPerformanceGuideDay d with (nolock) on d.ParentID = pg.ID
            where (isnull(@date_begin, '') = '' or cast(cast(pg.[Year] as varchar(4)) + '-' + cast(d.[Month] as varchar(2))
                    + '-' + cast(d.[Day] as varchar(2)) as date) >= cast(@date_begin as date))
                and (isnull(@date_end, '') = '' or cast(cast(pg.[Year] as varchar(4)) + '-' + cast(d.[Month] as varchar(2))
                    + '-' + cast(d.[Day] as varchar(2)) as date) <= cast(@date_end as date))
            group by pg.Customer_ID) t on t.Customer_ID = s.shop_id

        select rtrim(s.shop_id) shop_code, ct.Abbrev shop_name, s.sales_target,
            isnull(n.amount, 0) sales_amount,
            case when s.sales_target = 0 then cast(0 as decimal(18, 2)) else cast(isnull(n.amount, 0) / s.sales_target * 100 as decimal(18, 2)) end sales_target_wcl,
            isnull(t.amount, 0) tongqi_sales_amount,
            case when isnull(t.amount, 0) = 0 then cast(0 as decimal(18, 2)) else cast((isnull(n.amount, 0) - t.amount) / t.amount * 100 as decimal(18, 2)) end zengzhanglv,
            case when isnull(n.unit_amount, 0) = 0 then cast(0 as decimal(18, 2)) else cast(n.amount / n.unit_amount as decimal(18, 2)) end zhekoulv,
            case when isnull(t.unit_amount, 0) = 0 then cast(0 as decimal(18, 2)) else cast(t.amount / t.unit_amount as decimal(18, 2)) end tongqi_zhekoulv,
            isnull(n.bills, 0) kaidanshu, isnull(n.vip_bills, 0) huiyuandanshu,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(n.amount / n.bills as decimal(18, 2)) end kedanjia,
            isnull(n.quantity, 0) quantity,
            case when isnull(n.quantity, 0) = 0 then cast(0 as decimal(18, 2)) else cast(n.amount / n.quantity as decimal(18, 2)) end jiandanjia,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.q1 / n.bills as decimal(18, 2)) end qty1zhanbi,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.q2 / n.bills as decimal(18, 2)) end qty2zhanbi,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.q3 / n.bills as decimal(18, 2)) end qty3zhanbi,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.q4 / n.bills as decimal(18, 2)) end qty4zhanbi,
            case when isnull(n.bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.q5 / n.bills as decimal(18, 2)) end qty5zhanbi,
            case when isnull(n.vip_bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * n.new_bills / n.vip_bills as decimal(18, 2)) end xinkezhanbi,
            case when isnull(n.vip_bills, 0) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * (n.vip_bills - n.new_bills) / n.vip_bills as decimal(18, 2)) end laokezhanbi
        into #rows
        from #sum s
        inner join dbo.Customer ct with (nolock) on ct.Customer_ID = s.shop_id
        left join (select x.shop_id, sum(x.quantity) quantity, sum(x.amount) amount, sum(x.unit_amount) unit_amount,
                count(*) bills, sum(case when x.vip is null then 0 else 1 end) vip_bills,
                sum(case when x.quantity = 1 then 1 else 0 end) q1, sum(case when x.quantity = 2 then 1 else 0 end) q2,
                sum(case when x.quantity = 3 then 1 else 0 end) q3, sum(case when x.quantity = 4 then 1 else 0 end) q4,
                sum(case when x.quantity = 5 then 1 else 0 end) q5,
                sum(case when x.vip is not null and exists (select 1 from dbo.CustomerVip v where v.vip = x.vip
                    and (isnull(@date_begin, '') = '' or cast(v.Input_Date as date) >= cast(@date_begin as date))) then 1 else 0 end) new_bills
            from #bills x where x.k = 0 group by x.shop_id) n on n.shop_id = s.shop_id
        left join (select shop_id, sum(amount) amount, sum(unit_amount) unit_amount from #bills where k = 1 group by shop_id) t
            on t.shop_id = s.shop_id

        set @sql = N'select row_number() over (order by ' + case when isnull(@orderby, '') = '' then N'a.shop_code' else @orderby end
            + N') id, a.* into ' + @table + N' from #rows a
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #rows
        drop table #sum
        drop table #bills
    end

    set @page = N't.id rptid, t.id ordidx, t.*'
    {{template "rpt_table_page" "t"}}
end
