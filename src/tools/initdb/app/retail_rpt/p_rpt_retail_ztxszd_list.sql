create procedure {{.AppSchemaName}}.p_rpt_retail_ztxszd_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- One row of the retail figures over the chosen shops, goods and period: sales, discount rate,
    -- stock turnover in months (the shops' stock of the goods over the period's monthly sales),
    -- bills and their shares by pieces, sales per salesman and day, members and their shares.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @goods nvarchar(max), @page nvarchar(max),
        @days int, @stock decimal(18, 2), @new_members int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @where = N''
        set @goods = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}

        create table #bills (bill_id varchar(50) not null, bill_day date null, vip varchar(50) null, quantity int null,
            amount decimal(18, 2) null, unit_amount decimal(18, 2) null)
        create table #men (bill_day date null, man varchar(50) null)
        set @sql = N'insert into #bills (bill_id, bill_day, vip, quantity, amount, unit_amount)
            select a.CheckID, cast(a.CheckDate as date), nullif(a.vip_card, ''''), sum(b.Quantity),
                sum(b.DiscountPrice * b.Quantity), sum(g.UnitPrice * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1'
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.CheckDate as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.CheckDate as date) <= cast(@date_end as date)' else N'' end
            + @where + @goods + N'
            group by a.CheckID, cast(a.CheckDate as date), nullif(a.vip_card, '''')
            insert into #men (bill_day, man)
            select distinct cast(a.CheckDate as date), b.BusiManID
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            where a.Posted = 1 and isnull(b.BusiManID, '''') <> '''' and exists (select 1 from #bills x where x.bill_id = a.CheckID)'
            + @goods
        exec sp_executesql @sql, N'@date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
            @date_begin, @date_end, @userid

        set @sql = N'select @stock = isnull(sum(b.Quantity), 0)
            from dbo.CStock b with (nolock)
            inner join dbo.Customer ct with (nolock) on b.Customer_ID = ct.Customer_ID
            where 1 = 1' + @where + @goods + N'
            select @new_members = count(*) from dbo.CustomerVip v
            inner join dbo.Customer ct with (nolock) on v.Customer_ID = ct.Customer_ID
            where v.Input_Date is not null'
            + case when isnull(@date_begin, '') <> '' then N' and cast(v.Input_Date as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(v.Input_Date as date) <= cast(@date_end as date)' else N'' end
            + @where
        exec sp_executesql @sql,
            N'@date_begin varchar(10), @date_end varchar(10), @userid varchar(100), @stock decimal(18, 2) output, @new_members int output',
            @date_begin, @date_end, @userid, @stock output, @new_members output
        select @days = datediff(day, min(bill_day), max(bill_day)) + 1 from #bills
        if isnull(@date_begin, '') <> '' and isnull(@date_end, '') <> ''
            set @days = datediff(day, cast(@date_begin as date), cast(@date_end as date)) + 1

        select 1 id, isnull(sum(x.amount), 0) sales_amount,
            case when isnull(sum(x.unit_amount), 0) = 0 then cast(0 as decimal(18, 2)) else cast(sum(x.amount) / sum(x.unit_amount) as decimal(18, 2)) end zhekoulv,
            isnull(sum(x.quantity), 0) sales_qty,
            case when isnull(sum(x.quantity), 0) = 0 or isnull(@days, 0) = 0 then cast(0 as decimal(18, 2))
                else cast(@stock / (sum(x.quantity) * 30.0 / @days) as decimal(18, 2)) end kucunzhouzhuanyue,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(sum(x.amount) / count(*) as decimal(18, 2)) end kedanjia,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.quantity = 1 then 1 else 0 end) / count(*) as decimal(18, 2)) end qty1danzhanbi,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.quantity = 2 then 1 else 0 end) / count(*) as decimal(18, 2)) end qty2danzhanbi,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.quantity >= 3 then 1 else 0 end) / count(*) as decimal(18, 2)) end qty3danzhanbi,
            case when isnull(sum(x.quantity), 0) = 0 then cast(0 as decimal(18, 2)) else cast(sum(x.amount) / sum(x.quantity) as decimal(18, 2)) end jiandanjia,
            count(*) kaidanshu,
            case when (select count(*) from #men) = 0 then cast(0 as decimal(18, 2))
                else cast(isnull(sum(x.amount), 0) / (select count(*) from #men) as decimal(18, 2)) end rirenjunxiaoshou,
            isnull(sum(case when x.vip is not null then x.amount else 0 end), 0) huiyuanxiaoshou,
            case when isnull(sum(x.amount), 0) = 0 then cast(0 as decimal(18, 2))
                else cast(100.0 * sum(case when x.vip is not null then x.amount else 0 end) / sum(x.amount) as decimal(18, 2)) end huiyuanxiaoshouzhanbi,
            sum(case when x.vip is null then 1 else 0 end) feihuiyuandanshu,
            isnull(@new_members, 0) xinzenghuiyuan,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.vip is not null and exists (
                select 1 from dbo.CustomerVip v where v.vip = x.vip and (isnull(@date_begin, '') = ''
                    or cast(v.Input_Date as date) >= cast(@date_begin as date))) then 1 else 0 end) / count(*) as decimal(18, 2)) end xinkezhanbi,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.vip is not null and not exists (
                select 1 from dbo.CustomerVip v where v.vip = x.vip and (isnull(@date_begin, '') = ''
                    or cast(v.Input_Date as date) >= cast(@date_begin as date))) then 1 else 0 end) / count(*) as decimal(18, 2)) end laokezhanbi,
            case when count(*) = 0 then cast(0 as decimal(18, 2)) else cast(100.0 * sum(case when x.vip is null then 1 else 0 end) / count(*) as decimal(18, 2)) end feihuiyuanzhanbi
        into #row
        from #bills x
        set @sql = N'select * into ' + @table + N' from #row create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        drop table #row
        drop table #men
        drop table #bills
    end

    set @page = N't.id rptid, t.id ordidx, t.*'
    {{template "rpt_table_page" "t"}}
end
