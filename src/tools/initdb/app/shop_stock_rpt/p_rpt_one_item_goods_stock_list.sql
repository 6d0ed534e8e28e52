create procedure {{.AppSchemaName}}.p_rpt_one_item_goods_stock_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @show_cost bit = 0
{{.WithEncryption}}
as
begin
    -- The goods in stock at one warehouse or one shop, from its stock ledger.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @where nvarchar(max),
        @order nvarchar(max), @joins nvarchar(max), @source nvarchar(max)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, goods_id varchar(100) null,
            goods_name varchar(100) null, quantity int null, amount numeric(18, 2) null, unit_price numeric(18, 2) null,
            cost_price numeric(18, 2) null, cost_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        -- Only the two kinds of place have a ledger; any other kind lists nothing.
        set @source = case @stock_item
            when 'warehouse' then N'dbo.Stock s with (nolock) where s.Warehouse_No = @stock_item_id
                and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid
                    and (rw.Warehouse_No = s.Warehouse_No or rw.Warehouse_No = N''全部''))'
            when 'shop' then N'dbo.CStock s with (nolock) where s.Customer_ID = @stock_item_id
                and {{template "retail_shop_right" "s.Customer_ID"}}'
            else null end
        if @source is not null
        begin
            set @where = N' and g.state = 1'
            {{- template "list_filter_conditions" .}}
            set @order = case @order_type
                when 'amount_desc' then N' order by sum(s.Quantity * g.unit_price) desc'
                when 'amount_asc' then N' order by sum(s.Quantity * g.unit_price)'
                when 'quantity_desc' then N' order by sum(s.Quantity) desc'
                when 'quantity_asc' then N' order by sum(s.Quantity)'
                when 'code_asc' then N' order by g.id'
                when 'name_asc' then N' order by g.name'
                else N'' end
            set @sql = N'insert into ' + @table + N' (goods_id, goods_name, quantity, amount, unit_price, cost_price, cost_amount)
                select g.id, g.name, sum(s.Quantity), sum(s.Quantity * g.unit_price), g.unit_price, p.CostPrice,
                    sum(p.CostPrice * s.Quantity)
                from (select s.Goods_No, s.Quantity from ' + @source + N') s
                inner join {{.AppSchemaName}}.v_goods g with (nolock) on s.Goods_No = g.id
                left join dbo.vPlan p with (nolock) on s.Goods_No = p.Goods_No
                where {{template "retail_brand_right" "g.brand_id"}}' + @where + N'
                group by g.id, g.name, g.unit_price, p.CostPrice' + @order
            exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
                @userid, {{template "list_filter_arguments" .}}
        end
    end

    set @joins = N' left join {{.AppSchemaName}}.v_goods g with (nolock) on t.goods_id = g.id'
    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, g.code goods_code, t.goods_name, t.quantity, t.unit_price,
        t.amount, g.avatar_url, g.brand_name, g.category_name, g.sex_name, g.year_name, g.season_name'
        + case when @show_cost = 1 then N', t.cost_price, t.cost_amount' else N'' end
    {{template "shop_report_page" "t"}}
end
