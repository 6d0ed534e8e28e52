create procedure {{.AppSchemaName}}.p_rpt_pfcustomer_impression_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @customer_id varchar(100) = '',
    @sum_type varchar(100) = 'category',
    @order_type varchar(100) = '',
    @begin_date varchar(10) = '',
    @end_date varchar(10) = '',
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- Deliveries, returns, return rate and delivery share of each goods category, for one customer
    -- or all, within the user's customer and brand rights; each row coloured by its share. The output
    -- list is a text the server builds; the customer, days and user are parameters.
    declare @table nvarchar(300), @work nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @where nvarchar(max), @days nvarchar(max), @lines nvarchar(100), @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @work = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp')
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."item",a."outqty",a."backqty",a."factqty",a."fhl",a."bk_color",a."text_color"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@work"}}
        set @offset = 0
        set @sql = N'create table ' + @work + N' (item varchar(100) not null primary key, outqty int default 0,'
            + N' backqty int default 0, factqty int default 0, fhl varchar(50));'
            + N' insert into ' + @work + N' (item) select distinct isnull(rtrim(Category), '''') from dbo.Goods with (nolock)'
        exec sp_executesql @sql

        set @where = N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
            + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
            + N' and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        if isnull(@customer_id, '') <> '' set @where = @where + N' and a.Customer_ID = @customer_id'
        set @params = N'@customer_id varchar(100), @begin_date varchar(10), @end_date varchar(10), @userid varchar(100)'

        set @days = N''
        if isnull(@begin_date, '') <> '' set @days = @days + N' and cast(a.Delivery_Date as date) >= cast(@begin_date as date)'
        if isnull(@end_date, '') <> '' set @days = @days + N' and cast(a.Delivery_Date as date) <= cast(@end_date as date)'
        set @sql = N'update w set outqty = s.qty, factqty = s.qty from ' + @work + N' w inner join ('
            + N'select isnull(rtrim(g.Category), '''') item, sum(isnull(b.Quantity, 0)) qty from dbo.Delivery a with (nolock)'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] in (1, 2)' + @days + @where
            + N' group by isnull(rtrim(g.Category), '''')) s on s.item = w.item'
        exec sp_executesql @sql, @params, @customer_id, @begin_date, @end_date, @userid
        set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        set @days = N''
        if isnull(@begin_date, '') <> '' set @days = @days + N' and cast(a.Receipt_Date as date) >= cast(@begin_date as date)'
        if isnull(@end_date, '') <> '' set @days = @days + N' and cast(a.Receipt_Date as date) <= cast(@end_date as date)'
        set @sql = N'update w set backqty = s.qty, factqty = isnull(w.factqty, 0) - s.qty from ' + @work + N' w inner join ('
            + N'select isnull(rtrim(g.Category), '''') item, sum(isnull(b.Quantity, 0)) qty from dbo.PuReceipt a with (nolock)'
            + N' inner join ' + @lines + N' b on b.PuReceiptID = a.PuReceiptID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 3' + @days + @where
            + N' group by isnull(rtrim(g.Category), '''')) s on s.item = w.item'
        exec sp_executesql @sql, @params, @customer_id, @begin_date, @end_date, @userid

        -- The return rate, the result table in category order, the share of all delivered quantity
        -- and the colour of its band.
        set @sql = N'delete from ' + @work + N' where isnull(outqty, 0) = 0 and isnull(backqty, 0) = 0;'
            + N' update ' + @work + N' set fhl = case when isnull(outqty, 0) = 0 or isnull(backqty, 0) = 0 then '''''
            + N' else cast(cast(100.0 * backqty / outqty as decimal(18, 2)) as varchar(40)) + ''%'' end;'
            + N' select row_number() over (order by item) id, item, isnull(outqty, 0) outqty, isnull(backqty, 0) backqty,'
            + N' isnull(factqty, 0) factqty, fhl, cast('''' as varchar(50)) outzb, cast(0 as decimal(18, 2)) outzb_n,'
            + N' cast('''' as varchar(20)) bk_color, cast(''#ffffff'' as varchar(20)) text_color'
            + N' into ' + @table + N' from ' + @work + N';'
            + N' drop table ' + @work + N';'
            + N' declare @total int; select @total = sum(outqty) from ' + @table + N';'
            + N' if isnull(@total, 0) <> 0 update ' + @table + N' set'
            + N' outzb = case when outqty = 0 then '''' else cast(cast(100.0 * outqty / @total as decimal(18, 2)) as varchar(40)) + ''%'' end,'
            + N' outzb_n = case when outqty = 0 then 0 else cast(100.0 * outqty / @total as decimal(18, 2)) end;'
            + N' update ' + @table + N' set bk_color = case when outzb_n >= 90 then ''#4273c4'' when outzb_n >= 80 then ''#eb7c32'''
            + N' when outzb_n >= 60 then ''#fdbd01'' when outzb_n >= 50 then ''#589ad3'' when outzb_n >= 30 then ''#a4a4a4'''
            + N' else ''#607898'' end'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
