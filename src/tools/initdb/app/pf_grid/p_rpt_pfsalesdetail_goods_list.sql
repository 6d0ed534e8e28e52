create procedure {{.AppSchemaName}}.p_rpt_pfsalesdetail_goods_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- One row per bill day, kind (outbound or return), goods and settlement price; returns count
    -- negative. @rawoutfields, @orderby, @columns and the id-table names come from the server;
    -- the search text, days and the user are parameters.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @where nvarchar(max), @days nvarchar(max), @params nvarchar(max), @work nvarchar(100),
        @sum nvarchar(100), @resid nvarchar(100), @lines nvarchar(100)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_date",a."bill_type",a."goods_code",a."goods_name",a."avatar_url",a."category",a."brand",'
            + N'a."sex",a."year",a."season",a."qty",a."amount",a."price"' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sum = @work + N'_sum'
        set @sql = N'create table ' + quotename(@work) + N' (bill_date varchar(100), bill_type varchar(100),'
            + N' goods_id varchar(100), qty int not null default 0, price numeric(18, 2) not null default 0,'
            + N' amount numeric(18, 2) not null default 0)'
        exec sp_executesql @sql

        set @where = N''
        {{template "sales_grid_customer_right" "@where"}}
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}, @userid varchar(100)'

        {{template "sales_grid_days" "a.Delivery_Date"}}
        set @sql = N'insert into ' + quotename(@work) + N' (bill_date, bill_type, goods_id, qty, price, amount)'
            + N' select convert(char(10), a.Delivery_Date, 120), N''出货'', rtrim(b.Goods_No), sum(isnull(b.Quantity, 0)),'
            + N' isnull(b.UnitPrice, 0), sum(isnull(b.Quantity * b.UnitPrice, 0))'
            + N' from dbo.Delivery a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 1 and ct.Mathod in (N''加盟'', N''批发'', N''代理'')' + @days + @where
            + N' group by convert(char(10), a.Delivery_Date, 120), b.Goods_No, isnull(b.UnitPrice, 0)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        {{template "sales_grid_days" "a.Receipt_Date"}}
        set @sql = N'insert into ' + quotename(@work) + N' (bill_date, bill_type, goods_id, qty, price, amount)'
            + N' select convert(char(10), a.Receipt_Date, 120), N''退货'', rtrim(b.Goods_No), -sum(isnull(b.Quantity, 0)),'
            + N' isnull(b.BalancePrice, 0), -sum(isnull(b.Quantity * b.BalancePrice, 0))'
            + N' from dbo.PuReceipt a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join ' + @lines + N' b on b.PuReceiptID = a.PuReceiptID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 3 and ct.Mathod in (N''加盟'', N''批发'', N''代理'')' + @days + @where
            + N' group by convert(char(10), a.Receipt_Date, 120), b.Goods_No, isnull(b.BalancePrice, 0)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        set @sql = N'select w.goods_id, w.bill_date, w.bill_type, w.goods_id goods_code, g.Goods_Name goods_name,'
            + N' gg.avatar_url, g.Brand brand, g.Category category, g.Sex sex, g.[Year] [year], g.Season season,'
            + N' g.Supply_No supplier_code, st.Supply_Na supplier_name, w.price, sum(w.qty) qty, sum(w.amount) amount'
            + N' into ' + quotename(@sum) + N' from ' + quotename(@work) + N' w'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = w.goods_id'
            + N' left join {{.AppSchemaName}}.goods gg with (nolock) on gg.id = w.goods_id'
            + N' left join dbo.Supply st with (nolock) on st.Supply_No = g.Supply_No'
            + N' group by w.goods_id, w.bill_date, w.bill_type, w.price, g.Goods_Name, gg.avatar_url, g.Brand,'
            + N' g.Category, g.Sex, g.[Year], g.Season, g.Supply_No, st.Supply_Na'
            + N'; drop table ' + quotename(@work)
        exec sp_executesql @sql
        set @resid = N'goods_id'
        {{template "sales_grid_result_table" .}}
    end

    {{template "sales_grid_page" .}}
end
