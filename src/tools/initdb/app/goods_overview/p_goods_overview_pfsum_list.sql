create procedure {{.AppSchemaName}}.p_goods_overview_pfsum_list
    @userid varchar(100),
    @goods_id varchar(100),
    @keywords varchar(100),
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The wholesale customers of one goods: deliveries, repeat deliveries (all but the first),
    -- returns and the price of the last delivery.
    set nocount on

    declare @work nvarchar(300), @sql nvarchar(max), @cust nvarchar(max), @lines nvarchar(100), @args nvarchar(200),
        @date10 nvarchar(100)
    set @work = quotename(N'##' + replace(cast(newid() as varchar(36)), '-', ''))
    set @args = N'@userid varchar(100), @goods_id varchar(100), @keywords varchar(100)'
    set @date10 = N'convert(varchar(10), a.Delivery_Date, 120)'
    set @sql = N'create table ' + @work + N' (customer_id varchar(100), customer_name varchar(100), '
        + N'sales_qty int default 0, sales_count int default 0, bu_qty int default 0, bu_count int default 0, '
        + N'return_qty int default 0, return_count int default 0, first_sales_date varchar(10) default ''0'', '
        + N'last_sales_date varchar(10) default ''0'', last_price decimal(18,2) default 0, '
        + N'min_delivery_date10_billid varchar(100) default '''', max_delivery_date10_billid varchar(100) default '''')'
    exec sp_executesql @sql

    set @cust = N' and b.Goods_No = @goods_id and ct.Mathod in (N''加盟'', N''代理'', N''批发'')'
    if isnull(@ignoreright, 0) = 0
        set @cust = @cust + N' and exists (select 1 from dbo.RightCust r where r.UserNo = @userid'
            + N' and r.Customer_ID in (ct.Customer_ID, N''全部''))'
    if isnull(@keywords, '') <> ''
        set @cust = @cust + N' and (ct.Customer_ID like N''%'' + @keywords + N''%'' or ct.Abbrev like N''%'' + @keywords'
            + N' + N''%'' or ct.Customer_Na like N''%'' + @keywords + N''%'')'
    declare @deliveries nvarchar(max)
    set @deliveries = N' from dbo.Delivery a with (nolock) inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID'
        + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
        + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where a.Posted = 1 and a.[Type] in (1, 2)'

    set @sql = N'insert into ' + @work + N' (customer_id, customer_name, sales_qty, sales_count, first_sales_date, '
        + N'last_sales_date, min_delivery_date10_billid, max_delivery_date10_billid) select a.Customer_ID, ct.Abbrev, '
        + N'sum(b.Quantity), count(distinct a.DeliveryID), convert(varchar(10), min(a.Delivery_Date), 120), '
        + N'convert(varchar(10), max(a.Delivery_Date), 120), min(' + @date10 + N' + a.DeliveryID), max(' + @date10
        + N' + a.DeliveryID)' + @deliveries + @cust + N' group by a.Customer_ID, ct.Abbrev'
    exec sp_executesql @sql, @args, @userid, @goods_id, @keywords

    set @sql = N'insert into ' + @work + N' (customer_id, customer_name, last_price) select a.Customer_ID, ct.Abbrev, '
        + N'isnull(b.UnitPrice, 0)' + @deliveries + @cust + N' and exists (select 1 from ' + @work + N' w where '
        + N'w.customer_id = a.Customer_ID and w.max_delivery_date10_billid = ' + @date10 + N' + a.DeliveryID)'
    exec sp_executesql @sql, @args, @userid, @goods_id, @keywords

    set @sql = N'insert into ' + @work + N' (customer_id, customer_name, bu_qty, bu_count) select a.Customer_ID, '
        + N'ct.Abbrev, sum(b.Quantity), count(distinct a.DeliveryID)' + @deliveries + @cust
        + N' and not exists (select 1 from ' + @work + N' w where w.customer_id = a.Customer_ID and '
        + N'w.min_delivery_date10_billid = ' + @date10 + N' + a.DeliveryID) group by a.Customer_ID, ct.Abbrev'
    exec sp_executesql @sql, @args, @userid, @goods_id, @keywords

    set @lines = case when @erp_version = '635' then N'dbo.PureceiptGoods' else N'dbo.PureceiptSSGoods' end
    set @sql = N'insert into ' + @work + N' (customer_id, customer_name, return_qty, return_count) select a.Customer_ID, '
        + N'ct.Abbrev, sum(b.Quantity), count(distinct a.PureceiptID) from dbo.Pureceipt a with (nolock) inner join '
        + @lines + N' b with (nolock) on a.PureceiptID = b.PureceiptID inner join dbo.Customer ct with (nolock) on '
        + N'ct.Customer_ID = a.Customer_ID where a.Posted = 1 and a.[Type] = 3' + @cust + N' group by a.Customer_ID, ct.Abbrev'
    exec sp_executesql @sql, @args, @userid, @goods_id, @keywords

    set @sql = N'select customer_id, customer_id customer_code, customer_name, sum(sales_qty) sales_qty, '
        + N'sum(sales_count) sales_count, max(first_sales_date) first_sales_date, max(last_sales_date) last_sales_date, '
        + N'sum(return_qty) return_qty, sum(return_count) return_count, sum(bu_qty) bu_qty, sum(bu_count) bu_count, '
        + N'max(last_price) last_price from ' + @work + N' group by customer_id, customer_name order by customer_id'
    exec sp_executesql @sql
    set @sql = N'drop table ' + @work
    exec sp_executesql @sql
end
