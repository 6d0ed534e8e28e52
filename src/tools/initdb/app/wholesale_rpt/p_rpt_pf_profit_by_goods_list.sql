create procedure {{.AppSchemaName}}.p_rpt_pf_profit_by_goods_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Wholesale net sales, net purchases and profit at plan cost per goods. Outbound of a shut-out
    -- goods still counts; its returns and purchases do not. Only goods with a plan cost row get a
    -- profit: the others keep 0.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @lines nvarchar(100)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (goods_id varchar(100) null,
            purch_received_quantity int null default 0, purch_received_amount numeric(18, 2) null default 0,
            purch_return_quantity int null default 0, purch_return_amount numeric(18, 2) null default 0,
            purch_fact_quantity int null default 0, purch_fact_amount numeric(18, 2) null default 0,
            outbound_quantity int null default 0, outbound_amount numeric(18, 2) null default 0,
            return_quantity int null default 0, return_amount numeric(18, 2) null default 0,
            fact_sales_quantity int null default 0, fact_sales_amount numeric(18, 2) null default 0,
            profit numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        set @where = N''
        {{- template "list_filter_conditions" .}}
        {{template "customer_return_lines" .}}

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, outbound_quantity, outbound_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.Delivery a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1 and {{template "wholesale_customer_term" .}}' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, return_quantity, return_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.BalancePrice)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 3 and isnull(g.shutout, 0) = 0
                and {{template "wholesale_customer_term" .}}' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'insert into ' + @tmp + N' (goods_id, purch_received_quantity, purch_received_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join dbo.PuReceiptGoods b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1 and isnull(g.shutout, 0) = 0' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, purch_return_quantity, purch_return_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.PuReturn a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join dbo.PuReturnGoods b with (nolock) on a.PuReturnID = b.PuReturnID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and isnull(g.shutout, 0) = 0' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @order = case @order_type
            {{template "profit_orders" .}}
            when 'goods_code_asc' then N't.goods_id'
            when 'goods_name_asc' then N'g.Goods_Name'
            else N't.goods_id' end
        set @sql = N'update ' + @tmp + N' set fact_sales_quantity = isnull(outbound_quantity, 0) - isnull(return_quantity, 0),
                fact_sales_amount = isnull(outbound_amount, 0) - isnull(return_amount, 0),
                purch_fact_quantity = isnull(purch_received_quantity, 0) - isnull(purch_return_quantity, 0),
                purch_fact_amount = isnull(purch_received_amount, 0) - isnull(purch_return_amount, 0)
            update t set profit = t.fact_sales_amount - isnull(t.fact_sales_quantity * p.CostPrice, 0)
                from ' + @tmp + N' t inner join dbo.vPlan p on t.goods_id = p.Goods_No
            select row_number() over (order by ' + @order + N') id, t.goods_id, g.Goods_Name goods_name,
                {{template "profit_sums" .}}
            into ' + @table + N'
            from ' + @tmp + N' t
            inner join dbo.Goods g with (nolock) on t.goods_id = g.Goods_No
            group by t.goods_id, g.Goods_Name
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, {{template "profit_page_figures" .}}'
    {{template "rpt_table_page" "t"}}
end
