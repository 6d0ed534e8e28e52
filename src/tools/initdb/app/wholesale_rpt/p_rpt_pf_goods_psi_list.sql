create procedure {{.AppSchemaName}}.p_rpt_pf_goods_psi_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Per goods that moved: wholesale sales of the period, the open purchase quantity (ordered less
    -- received plus returned, up to the end of the period) and the stock of every warehouse at the
    -- end of the period, at tag price and at plan cost.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @ends nvarchar(max), @where nvarchar(max), @order nvarchar(max), @lines nvarchar(100),
        @goods nvarchar(100), @stock nvarchar(100), @sizes nvarchar(max), @n int, @k int, @only nvarchar(max)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (goods_id varchar(100) null,
            sales_quantity int null default 0, sales_amount numeric(18, 2) null default 0,
            purchase_quantity int null default 0, purchase_amount numeric(18, 2) null default 0,
            purch_received_quantity int null default 0, purch_received_amount numeric(18, 2) null default 0,
            purch_return_quantity int null default 0, purch_return_amount numeric(18, 2) null default 0,
            purch_unreceived_quantity int null default 0, purch_unreceived_amount numeric(18, 2) null default 0,
            outbound_quantity int null default 0, outbound_amount numeric(18, 2) null default 0,
            return_quantity int null default 0, return_amount numeric(18, 2) null default 0,
            stock_quantity int null default 0, stock_amount numeric(18, 2) null default 0,
            stock_cost_amount numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @where = N' and isnull(g.ShutOut, 0) = 0'
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}'
        {{template "customer_return_lines" .}}

        set @only = N''
        {{template "goods_sales_rows" .}}

        -- The purchase side counts everything up to the end of the period.
        set @ends = case when isnull(@billdate_end, '') = '' then N''
            else N' and cast(a.#date# as date) <= cast(@billdate_end as date)' end
        set @sql = N'insert into ' + @tmp + N' (goods_id, purchase_quantity, purchase_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.Price)
            from dbo.Purchase a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join dbo.PurchaseGoods b with (nolock) on a.Purchase_ID = b.Purchase_ID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + replace(@ends, N'#date#', N'Purch_Date') + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, purch_received_quantity, purch_received_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join dbo.PuReceiptGoods b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1' + @where + replace(@ends, N'#date#', N'Receipt_Date') + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, purch_return_quantity, purch_return_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.PuReturn a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join dbo.PuReturnGoods b with (nolock) on a.PuReturnID = b.PuReturnID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + replace(@ends, N'#date#', N'Receipt_Date') + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}

        set @sql = N'update ' + @tmp + N' set
                sales_quantity = isnull(outbound_quantity, 0) - isnull(return_quantity, 0),
                sales_amount = isnull(outbound_amount, 0) - isnull(return_amount, 0),
                purch_unreceived_quantity = isnull(purchase_quantity, 0) - isnull(purch_received_quantity, 0) + isnull(purch_return_quantity, 0),
                purch_unreceived_amount = isnull(purchase_amount, 0) - isnull(purch_received_amount, 0) + isnull(purch_return_amount, 0)'
        exec sp_executesql @sql

        -- The stock of the report's goods only, over every warehouse, once per goods.
        set @goods = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @sql = N'create table ' + @goods + N' (Goods_No varchar(100) null)
            insert into ' + @goods + N' (Goods_No) select distinct goods_id from ' + @tmp + N'
            create index idx_goodsid on ' + @goods + N' (Goods_No)'
        exec sp_executesql @sql
        {{template "stock_of_goods_list" .}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, stock_quantity, stock_amount, stock_cost_amount)
            select q.goods_id, q.quantity, q.quantity * isnull(g.UnitPrice, 0), q.quantity * isnull(p.CostPrice, 0)
            from (select rtrim(s.Goods_No) goods_id, sum(' + @sizes + N') quantity from ' + @stock + N' s
                group by rtrim(s.Goods_No)) q
            inner join dbo.Goods g with (nolock) on g.Goods_No = q.goods_id
            left join dbo.vPlan p with (nolock) on p.Goods_No = q.goods_id'
        exec sp_executesql @sql

        set @order = case @order_type
            when 'sales_quantity_desc' then N'sum(t.sales_quantity) desc'
            when 'stock_quantity_asc' then N'sum(t.stock_quantity) desc'
            when 'purch_unreceived_quantity_asc' then N'sum(t.purch_unreceived_quantity) desc'
            when 'goods_name_asc' then N'v.name'
            else N't.goods_id' end
        -- The goods' display columns go into the run's table, so that a page reads that table alone.
        set @sql = N'select row_number() over (order by ' + @order + N') id, t.goods_id, v.name goods_name, v.avatar_url,
                v.supplier_id, s.Supply_Abv supplier_name,
                sum(t.sales_quantity) sales_quantity, sum(t.sales_amount) sales_amount,
                sum(t.purchase_quantity) purchase_quantity, sum(t.purchase_amount) purchase_amount,
                sum(t.purch_received_quantity) purch_received_quantity, sum(t.purch_received_amount) purch_received_amount,
                sum(t.purch_return_quantity) purch_return_quantity, sum(t.purch_return_amount) purch_return_amount,
                sum(t.purch_unreceived_quantity) purch_unreceived_quantity, sum(t.purch_unreceived_amount) purch_unreceived_amount,
                sum(t.outbound_quantity) outbound_quantity, sum(t.outbound_amount) outbound_amount,
                sum(t.return_quantity) return_quantity, sum(t.return_amount) return_amount,
                sum(t.stock_quantity) stock_quantity, sum(t.stock_amount) stock_amount,
                sum(t.stock_cost_amount) stock_cost_amount
            into ' + @table + N'
            from ' + @tmp + N' t
            left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_id
            left join dbo.Supply s with (nolock) on s.Supply_No = v.supplier_id
            group by t.goods_id, v.name, v.avatar_url, v.supplier_id, s.Supply_Abv
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp + N'
            drop table ' + @goods + N'
            if object_id(''tempdb..' + @stock + N''') is not null drop table ' + @stock
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name,
        t.avatar_url, t.sales_quantity, t.sales_amount, t.purchase_quantity, t.purchase_amount, t.purch_received_quantity,
        t.purch_received_amount, t.purch_return_quantity, t.purch_return_amount, t.purch_unreceived_quantity,
        t.purch_unreceived_amount, t.outbound_quantity, t.outbound_amount, t.return_quantity, t.return_amount,
        t.stock_quantity, t.stock_amount, t.stock_cost_amount, t.supplier_name'
    {{template "rpt_table_page" "t"}}
end
