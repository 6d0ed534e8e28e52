create procedure {{.AppSchemaName}}.p_pfgoods_overview_sales_customer_detail_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @goods_id varchar(100),
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @warehouses varchar(100) = '',
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The wholesale customers that bought the goods, one row each in customer order: deliveries
    -- less returns, bills and the day of the last delivery.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @out nvarchar(max), @cond nvarchar(max),
        @lines nvarchar(100)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @out = case when isnull(@rawoutfields, '') = ''
        then N'a."customer_code",a."customer_name",a."qty",a."times",a."last_date"' else @rawoutfields end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        -- Customer returns keep their lines in the SS tables except on ERP 635.
        set @lines = case when @erp_version = '635' then N'dbo.PureceiptGoods' else N'dbo.PureceiptSSGoods' end
        set @cond = N' and a.Posted = 1 and b.Goods_No = @goods_id and ct.Mathod in (N''加盟'', N''批发'', N''代理'')'
        if isnull(@ignoreright, 0) = 0
            set @cond = @cond + N' and exists (select 1 from dbo.RightWare r where r.UserNo = @userid'
                + N' and r.Warehouse_No in (a.Warehouse_No, N''全部''))'
        if isnull(@warehouses, '') <> ''
            set @cond = @cond + N' and a.Warehouse_No in (select id from ' + quotename(@warehouses) + N')'
        set @sql = N'select row_number() over (order by rtrim(x.Customer_ID)) id, rtrim(x.Customer_ID) customer_code, '
            + N'rtrim(c.Abbrev) customer_name, sum(x.qty) qty, count(distinct x.bill_id) times, '
            + N'convert(varchar(10), max(case when x.qty > 0 then x.bill_date end), 120) last_date into ' + @table
            + N' from (select a.DeliveryID bill_id, a.Customer_ID, b.Quantity qty, a.Delivery_Date bill_date'
            + N' from dbo.Delivery a with (nolock) inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID'
            + N' inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID where a.[Type] in (1, 2)' + @cond
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.Delivery_Date as date) >= @date_begin' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.Delivery_Date as date) <= @date_end' else N'' end
            + N' union all select a.PureceiptID, a.Customer_ID, -b.Quantity, a.Receipt_Date'
            + N' from dbo.Pureceipt a with (nolock) inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID'
            + N' inner join ' + @lines + N' b with (nolock) on a.PureceiptID = b.PureceiptID where a.[Type] = 3' + @cond
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.Receipt_Date as date) >= @date_begin' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.Receipt_Date as date) <= @date_end' else N'' end
            + N') x inner join dbo.Customer c with (nolock) on c.Customer_ID = x.Customer_ID'
            + N' group by rtrim(x.Customer_ID), rtrim(c.Abbrev)'
        exec sp_executesql @sql, N'@goods_id varchar(100), @date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
            @goods_id, @date_begin, @date_end, @userid
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N'a.id rptid, a.id ordidx, a.id, ' + @out
    {{template "rpt_table_page" "a"}}
end
