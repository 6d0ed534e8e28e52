create procedure {{.AppSchemaName}}.p_rpt_goods_stock_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @keywords varchar(100) = '',
    @show_cost bit = 0,
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The stock of the selected goods per warehouse and per shop, from the stock ledgers.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @where nvarchar(max),
        @order nvarchar(max), @joins nvarchar(max), @name nvarchar(50), @params nvarchar(max)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @name = case when @customer_abbrev_as_name = 1 then N'Abbrev' else N'Customer_Na' end
        set @sql = N'create table ' + @tmp + N' (stock_item varchar(100) null, stock_item_id varchar(100) null,
            stock_item_name varchar(100) null, quantity int null, amount numeric(18, 2) null, cost_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        set @where = N' and g.state = 1'
        {{- template "list_filter_conditions" .}}
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        if isnull(@stock_item, '') in ('', 'warehouse')
        begin
            set @sql = N'insert into ' + @tmp + N' select ''warehouse'', rtrim(w.Warehouse_No), rtrim(w.Warehouse_Na),
                    sum(s.Quantity), sum(g.unit_price * s.Quantity), sum(p.CostPrice * s.Quantity)
                from dbo.Stock s with (nolock)
                left join dbo.vPlan p with (nolock) on s.Goods_No = p.Goods_No
                inner join dbo.Warehouse w with (nolock) on s.Warehouse_No = w.Warehouse_No
                inner join {{.AppSchemaName}}.v_goods g with (nolock) on s.Goods_No = g.id
                where isnull(w.ShutOut, 0) = 0' + @where
                + case when isnull(@warehouse_id, '') <> '' then N' and s.Warehouse_No = @warehouse_id' else N'' end + N'
                    and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid
                        and (rw.Warehouse_No = w.Warehouse_No or rw.Warehouse_No = N''全部''))
                    and {{template "retail_brand_right" "g.brand_id"}}
                group by rtrim(w.Warehouse_No), rtrim(w.Warehouse_Na)'
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end
        if isnull(@stock_item, '') in ('', 'shop')
        begin
            set @sql = N'insert into ' + @tmp + N' select ''shop'', rtrim(c.Customer_ID), rtrim(c.' + @name + N'),
                    sum(s.Quantity), sum(g.unit_price * s.Quantity), sum(p.CostPrice * s.Quantity)
                from dbo.CStock s with (nolock)
                left join dbo.vPlan p with (nolock) on s.Goods_No = p.Goods_No
                inner join dbo.Customer c with (nolock) on s.Customer_ID = c.Customer_ID
                inner join {{.AppSchemaName}}.v_goods g with (nolock) on s.Goods_No = g.id
                where isnull(c.ShutOut, 0) = 0' + @where
                + case when isnull(@shop_id, '') <> '' then N' and s.Customer_ID = @shop_id' else N'' end + N'
                    and {{template "retail_shop_right" "c.Customer_ID"}}
                    and {{template "retail_brand_right" "g.brand_id"}}
                group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')'
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end
        set @order = case @order_type
            when 'amount_desc' then N' order by sum(amount) desc'
            when 'amount_asc' then N' order by sum(amount)'
            when 'quantity_desc' then N' order by sum(quantity) desc'
            when 'quantity_asc' then N' order by sum(quantity)'
            when 'code_asc' then N' order by stock_item_id'
            when 'name_asc' then N' order by stock_item_name'
            else N'' end
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, stock_item varchar(100) null,
                stock_item_id varchar(100) null, stock_item_name varchar(100) null, quantity int null,
                amount numeric(18, 2) null, cost_amount numeric(18, 2) null)
            insert into ' + @table + N' (stock_item, stock_item_id, stock_item_name, quantity, amount, cost_amount)
            select stock_item, stock_item_id, stock_item_name, sum(quantity), sum(amount), sum(cost_amount)
            from ' + @tmp + N' group by stock_item, stock_item_id, stock_item_name' + @order + N'
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @joins = N''
    set @page = N't.id rptid, t.id, t.id ordidx, t.stock_item, t.stock_item_id, t.stock_item_id stock_item_code,
        t.stock_item_name, t.quantity, t.amount' + case when @show_cost = 1 then N', t.cost_amount' else N'' end
    {{template "shop_report_page" "t"}}
end
