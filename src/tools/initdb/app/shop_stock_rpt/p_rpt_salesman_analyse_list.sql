create procedure {{.AppSchemaName}}.p_rpt_salesman_analyse_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}{{template "list_filter_parameters" .}}
    @exclude_retail_order_id bit = 0,
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop assistants' takings, pieces, bills, member sales and attach rate over the shops'
    -- posted retail bills.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @ids nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @joins nvarchar(max), @name nvarchar(50)
    {{template "paged_report_tables" .}}
    set @ids = @table + N'_ids'

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        {{template "drop_table_when_present" "@ids"}}
        set @name = case when @customer_abbrev_as_name = 1 then N'Abbrev' else N'Customer_Na' end
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            salesman_id varchar(100) null, salesman_name varchar(200) null, sm_shop_id varchar(100) null,
            sm_shop_name varchar(200) null, sales_amount numeric(18, 2) null, unit_amount numeric(18, 2) null,
            quantity int null, nongiveawayqty int null default 0, bill_count int null, bill_over1_count int null,
            skc_count int null, total_skc_count int null, vip_amount numeric(18, 2) null,
            refer_money numeric(18, 2) null, liandailv numeric(18, 2) null, ldv_quantity int null default 0,
            ldv_bill_count int null default 0)
            create table ' + @ids + N' (id int identity(1, 1) primary key, bill_id varchar(20) null,
            salesman_id varchar(100) null, vip_id varchar(100) null, sales_amount numeric(18, 2) null,
            unit_amount numeric(18, 2) null, quantity int null, nongiveawayqty int null default 0)'
        exec sp_executesql @sql
        {{template "paged_report_period" "a.CheckDate"}}
        set @where = N''
        if @exclude_retail_order_id = 1 set @where = @where + N' and isnull(a.RetailOrderID, '''') = '''''
        {{- template "list_filter_conditions" .}}
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (b.BusiManID like ''%'' + @keywords + ''%'' or m.Name like ''%'' + @keywords + ''%'')'
        set @sql = N'insert into ' + @ids + N' (bill_id, salesman_id, vip_id, quantity, sales_amount, unit_amount, nongiveawayqty)
            select a.CheckID, rtrim(b.BusiManID), isnull(a.vip_card, ''''), sum(b.Quantity),
                sum(b.DiscountPrice * b.Quantity), sum(g.UnitPrice * b.Quantity),
                sum(case when b.Status = N''赠送'' then 0 else b.Quantity end)
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.BuisnessMan m with (nolock) on b.BusiManID = m.BuisnessManID
            left join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and {{template "retail_shop_right" "a.Customer_ID"}}' + @where + @dates + N'
            group by a.CheckID, rtrim(b.BusiManID), isnull(a.vip_card, '''')
            create index idx_bill_id_salesman_id on ' + @ids + N' (bill_id, salesman_id)'
        exec sp_executesql @sql, N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10),
            @billdate_end varchar(10), {{template "list_filter_declarations" .}}',
            @userid, @keywords, @billdate_begin, @billdate_end, {{template "list_filter_arguments" .}}

        set @order = case @order_type
            when 'sales_amount_desc' then N' order by sum(t.sales_amount) desc'
            when 'sales_amount_asc' then N' order by sum(t.sales_amount)'
            when 'sales_quantity_desc' then N' order by sum(t.quantity) desc'
            when 'sales_quantity_asc' then N' order by sum(t.quantity)'
            when 'shop_code_asc' then N' order by t.salesman_id'
            when 'shop_name_asc' then N' order by rtrim(m.Name)'
            else N'' end
        set @sql = N'insert into ' + @table + N' (salesman_id, salesman_name, sm_shop_id, sm_shop_name, quantity,
                nongiveawayqty, sales_amount, unit_amount, refer_money)
            select t.salesman_id, rtrim(m.Name), rtrim(m.CustomerID), rtrim(c.' + @name + N'), sum(t.quantity),
                sum(t.nongiveawayqty), sum(t.sales_amount), sum(t.unit_amount), sum(t.sales_amount) * 0.1
            from ' + @ids + N' t
            inner join dbo.BuisnessMan m with (nolock) on t.salesman_id = m.BuisnessManID
            left join dbo.Customer c with (nolock) on m.CustomerID = c.Customer_ID
            group by t.salesman_id, rtrim(m.Name), rtrim(m.CustomerID), rtrim(c.' + @name + N')' + @order + N'
            create index idx_salesman_id on ' + @table + N' (salesman_id)
            update r set vip_amount = v.amount from ' + @table + N' r inner join (select salesman_id,
                sum(sales_amount) amount from ' + @ids + N' where vip_id <> '''' group by salesman_id) v
                on r.salesman_id = v.salesman_id
            update r set bill_count = v.n from ' + @table + N' r inner join (select salesman_id,
                count(distinct bill_id) n from ' + @ids + N' group by salesman_id) v on r.salesman_id = v.salesman_id
            update r set bill_over1_count = v.n from ' + @table + N' r inner join (select salesman_id,
                count(distinct bill_id) n from ' + @ids + N' where quantity > 1 group by salesman_id) v
                on r.salesman_id = v.salesman_id
            update r set ldv_bill_count = v.bills, ldv_quantity = v.pieces,
                liandailv = cast(cast(v.pieces as decimal(18, 4)) / v.bills as decimal(18, 2))
            from ' + @table + N' r inner join (
                select q.salesman_id, count(*) bills, sum(q.pieces) pieces
                from (select distinct i.salesman_id, i.bill_id,
                        (select sum(l.Quantity) from dbo.vn_CheckGoods l with (nolock) where l.CheckID = i.bill_id) pieces
                    from ' + @ids + N' i
                    where not exists (select 1 from dbo.vn_CheckGoods x with (nolock) where x.CheckID = i.bill_id
                        and x.Status in (N''换货'', N''退货''))) q
                group by q.salesman_id) v on r.salesman_id = v.salesman_id
            where v.pieces > 0
            drop table ' + @ids
        exec sp_executesql @sql
    end

    set @joins = N''
    set @page = N't.id rptid, t.id, t.id ordidx, t.salesman_id, t.salesman_id salesman_code, t.salesman_name,
        t.sm_shop_id, t.sm_shop_id sm_shop_code, t.sm_shop_name, t.refer_money, t.quantity, t.nongiveawayqty,
        t.sales_amount, t.unit_amount, t.bill_count, t.bill_over1_count, t.skc_count, t.total_skc_count, t.vip_amount,
        case when isnull(t.unit_amount, 0) = 0 then cast(0 as numeric(18, 2)) else cast(t.sales_amount / t.unit_amount as numeric(18, 2)) end avg_discount,
        case when t.vip_amount is null then null when isnull(t.sales_amount, 0) = 0 then cast(0 as numeric(18, 2))
            else cast(t.vip_amount / t.sales_amount * 100 as numeric(18, 2)) end vip_pct,
        t.ldv_quantity, t.ldv_bill_count, t.liandailv'
    {{template "shop_report_page" "t"}}
end
