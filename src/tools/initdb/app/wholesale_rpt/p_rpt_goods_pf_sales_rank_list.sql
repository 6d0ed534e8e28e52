create procedure {{.AppSchemaName}}.p_rpt_goods_pf_sales_rank_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Net wholesale quantity and amount per goods (outbound less customer returns), ranked in the
    -- order the client names; the user's warehouse rights hold on both sides.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @lines nvarchar(100)
    {{template "paged_report_tables" .}}
    {{template "version635_from_erp_version" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (id int identity(1, 1) primary key, goods_id varchar(100) null,
            sales_quantity numeric(18, 2) null default 0, sales_amount numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @where = N' and {{template "wholesale_customer_term" .}} and exists (select 1 from dbo.RightWare rw with (nolock)
            where rw.UserNo = @userid and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        {{- template "list_filter_conditions" .}}
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, sales_quantity, sales_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), isnull(sum(b.UnitPrice * b.Quantity), 0)
            from dbo.Delivery a with (nolock)
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join {{.AppSchemaName}}.v_goods v on b.Goods_No = v.id
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1 and a.[Type] = 1' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, sales_quantity, sales_amount)
            select rtrim(b.Goods_No), -sum(b.Quantity), -isnull(sum(b.UnitPrice * b.Quantity), 0)
            from dbo.PuReceipt a with (nolock)
            inner join ' + @lines + N' b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join {{.AppSchemaName}}.v_goods v on b.Goods_No = v.id
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1 and a.[Type] = 3' + @where + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @order = case @order_type
            when 'sales_amount_desc' then N'sum(t.sales_amount) desc'
            when 'sales_amount_asc' then N'sum(t.sales_amount)'
            when 'quantity_desc' then N'sum(t.sales_quantity) desc'
            when 'quantity_asc' then N'sum(t.sales_quantity)'
            else N't.goods_id' end
        -- The goods' display columns go into the run's table, so that a page reads that table alone.
        set @sql = N'select row_number() over (order by ' + @order + N') id, t.goods_id, v.name goods_name, v.avatar_url,
                v.unit_price, v.brand_name, v.category_name, sum(t.sales_quantity) sales_quantity,
                sum(t.sales_amount) sales_amount
            into ' + @table + N'
            from ' + @tmp + N' t
            left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_id
            group by t.goods_id, v.name, v.avatar_url, v.unit_price, v.brand_name, v.category_name
            create index idx_id on ' + @table + N' (id)
            create index idx_goods_id on ' + @table + N' (goods_id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, t.avatar_url,
        t.unit_price, t.brand_name, t.category_name, t.sales_quantity, t.sales_amount'
    {{template "rpt_table_page" "t"}}
end
