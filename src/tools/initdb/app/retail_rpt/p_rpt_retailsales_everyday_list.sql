create procedure {{.AppSchemaName}}.p_rpt_retailsales_everyday_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The shops' posted retail sales day by day, the newest day first, with the members newly
    -- registered in the shops the user may see (also on days without a bill).
    set nocount on

    declare @table nvarchar(300), @bills nvarchar(300), @vips nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @page nvarchar(max), @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        set @bills = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @vips = @bills + N'vip'
        set @params = N'@date_begin varchar(10), @date_end varchar(10), @userid varchar(100)'

        set @sql = N'select a.CheckID bill_id, convert(char(10), a.CheckDate, 120) bill_date,
                case when isnull(a.vip_card, '''') <> '''' then 1 else 0 end is_vip, cast(0 as bit) is_back,
                sum(b.Quantity) quantity, sum(b.DiscountPrice * b.Quantity) amount, sum(g.UnitPrice * b.Quantity) unit_amount,
                cast(0 as decimal(18, 2)) received_amount
            into ' + @bills + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            where a.Posted = 1'
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.CheckDate as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.CheckDate as date) <= cast(@date_end as date)' else N'' end
            + @where + N'
            group by a.CheckID, convert(char(10), a.CheckDate, 120), case when isnull(a.vip_card, '''') <> '''' then 1 else 0 end
            create index idx_bill_id on ' + @bills + N' (bill_id)
            create index idx_bill_date on ' + @bills + N' (bill_date)
            update t set is_back = 1 from ' + @bills + N' t where exists (select 1 from dbo.vn_CheckGoods b with (nolock)
                where b.CheckID = t.bill_id and b.Status in (N''换货'', N''退货''))
            update t set received_amount = p.received from ' + @bills + N' t
            inner join (select cp.CheckID, sum(isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0)) received
                from dbo.CheckPay cp with (nolock)
                inner join dbo.Retailpayment rp with (nolock) on rp.PaymentID = cp.PaymentID and rp.NotInCome = 0
                group by cp.CheckID) p on p.CheckID = t.bill_id

            select convert(char(10), v.Input_Date, 120) bill_date, count(v.vip) vip_new_count
            into ' + @vips + N'
            from dbo.CustomerVip v
            inner join dbo.Customer ct with (nolock) on v.Customer_ID = ct.Customer_ID
            where v.Input_Date is not null'
            + case when isnull(@date_begin, '') <> '' then N' and cast(v.Input_Date as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(v.Input_Date as date) <= cast(@date_end as date)' else N'' end
            + @where + N'
            group by convert(char(10), v.Input_Date, 120)
            create index idx_bill_date on ' + @vips + N' (bill_date)'
        exec sp_executesql @sql, @params, @date_begin, @date_end, @userid

        set @sql = N'select row_number() over (order by d.bill_date desc) id, d.bill_date,
                sum(t.quantity) quantity, sum(t.amount) amount, sum(t.unit_amount) unit_amount,
                sum(t.received_amount) received_amount,
                sum(case when t.is_vip = 1 then t.quantity else 0 end) vip_quantity,
                sum(case when t.is_vip = 1 then t.amount else 0 end) vip_amount,
                sum(case when t.is_vip = 0 then t.quantity else 0 end) sanke_quantity,
                sum(case when t.is_vip = 0 then t.amount else 0 end) sanke_amount,
                count(t.bill_id) bill_count,
                sum(case when t.quantity > 1 then 1 else 0 end) bill_over1_count,
                isnull(max(v.vip_new_count), 0) vip_new_count,
                case when count(t.bill_id) = 0 then 0 else cast(sum(t.amount) / count(t.bill_id) as decimal(18, 2)) end kedanjia,
                case when isnull(sum(t.quantity), 0) = 0 then 0 else cast(sum(t.amount) / sum(t.quantity) as decimal(18, 2)) end jiandanjia,
                sum(case when t.is_back = 0 then 1 else 0 end) ldv_bill_count,
                sum(case when t.is_back = 0 then t.quantity else 0 end) ldv_quantity,
                case when sum(case when t.is_back = 0 then 1 else 0 end) = 0 then 0
                    else cast(sum(case when t.is_back = 0 then cast(t.quantity as decimal(18, 4)) else 0 end)
                        / sum(case when t.is_back = 0 then 1 else 0 end) as decimal(18, 2)) end liandailv
            into ' + @table + N'
            from (select bill_date from ' + @bills + N' union select bill_date from ' + @vips + N') d
            left join ' + @bills + N' t on t.bill_date = d.bill_date
            left join ' + @vips + N' v on v.bill_date = d.bill_date
            group by d.bill_date
            drop table ' + @bills + N'
            drop table ' + @vips + N'
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id ordidx, t.*'
    {{template "rpt_table_page" "t"}}
end
