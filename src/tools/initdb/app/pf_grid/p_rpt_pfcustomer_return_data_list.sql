create procedure {{.AppSchemaName}}.p_rpt_pfcustomer_return_data_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @customer_id varchar(100) = '',
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- One customer's deliveries, returns and return rates by goods season over this year and the
    -- last 30, 60 and 90 days, all windows ending today, within the user's customer and brand
    -- rights. The output list is a text the server builds; the customer and user are parameters.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max), @lines nvarchar(100), @params nvarchar(max),
        @today date, @year date, @month1 date, @month2 date, @month3 date, @from date
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."season",a."yearfhl",a."month1fhl",a."month2fhl",a."month3fhl",a."year_qty",a."year_return_qty",'
            + N'a."month1_qty",a."month1_return_qty",a."month2_qty",a."month2_return_qty",a."month3_qty",'
            + N'a."month3_return_qty"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @today = cast(getdate() as date)
        set @year = cast(cast(year(@today) as varchar(4)) + '-01-01' as date)
        set @month1 = dateadd(day, -29, @today)
        set @month2 = dateadd(day, -59, @today)
        set @month3 = dateadd(day, -89, @today)
        set @from = case when @month3 < @year then @month3 else @year end
        set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        -- The lines of the longest window (season, day, quantity, delivered or returned), then each
        -- window's sums and rates.
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, season varchar(100),'
            + N' year_qty int default 0, year_return_qty int default 0, yearfhl varchar(50),'
            + N' month1_qty int default 0, month1_return_qty int default 0, month1fhl varchar(50),'
            + N' month2_qty int default 0, month2_return_qty int default 0, month2fhl varchar(50),'
            + N' month3_qty int default 0, month3_return_qty int default 0, month3fhl varchar(50));'
            + N' insert into ' + @table + N' (season) select s.season from (select distinct isnull(rtrim(Season), '''') season'
            + N' from dbo.Goods with (nolock)) s order by s.season;'
            + N' select isnull(rtrim(g.Season), '''') season, cast(a.Delivery_Date as date) day, isnull(b.Quantity, 0) qty, 0 back'
            + N' into #lines from dbo.Delivery a with (nolock)'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] in (1, 2) and a.Customer_ID = @customer_id'
            + N' and cast(a.Delivery_Date as date) between @from and @today'
            + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
            + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''));'
            + N' insert into #lines select isnull(rtrim(g.Season), ''''), cast(a.Receipt_Date as date), isnull(b.Quantity, 0), 1'
            + N' from dbo.PuReceipt a with (nolock)'
            + N' inner join ' + @lines + N' b on b.PuReceiptID = a.PuReceiptID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 3 and a.Customer_ID = @customer_id'
            + N' and cast(a.Receipt_Date as date) between @from and @today'
            + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
            + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''));'
            + N' update t set year_qty = s.y, year_return_qty = s.yr, month1_qty = s.m1, month1_return_qty = s.m1r,'
            + N' month2_qty = s.m2, month2_return_qty = s.m2r, month3_qty = s.m3, month3_return_qty = s.m3r'
            + N' from ' + @table + N' t inner join (select season,'
            + N' sum(case when back = 0 and day >= @year then qty else 0 end) y, sum(case when back = 1 and day >= @year then qty else 0 end) yr,'
            + N' sum(case when back = 0 and day >= @month1 then qty else 0 end) m1, sum(case when back = 1 and day >= @month1 then qty else 0 end) m1r,'
            + N' sum(case when back = 0 and day >= @month2 then qty else 0 end) m2, sum(case when back = 1 and day >= @month2 then qty else 0 end) m2r,'
            + N' sum(case when back = 0 and day >= @month3 then qty else 0 end) m3, sum(case when back = 1 and day >= @month3 then qty else 0 end) m3r'
            + N' from #lines group by season) s on s.season = t.season;'
            + N' drop table #lines;'
            + N' update ' + @table + N' set'
            + N' yearfhl = case when isnull(year_qty, 0) = 0 or isnull(year_return_qty, 0) = 0 then '''''
            + N' else cast(cast(100.0 * year_return_qty / year_qty as decimal(18, 2)) as varchar(40)) + ''%'' end,'
            + N' month1fhl = case when isnull(month1_qty, 0) = 0 or isnull(month1_return_qty, 0) = 0 then '''''
            + N' else cast(cast(100.0 * month1_return_qty / month1_qty as decimal(18, 2)) as varchar(40)) + ''%'' end,'
            + N' month2fhl = case when isnull(month2_qty, 0) = 0 or isnull(month2_return_qty, 0) = 0 then '''''
            + N' else cast(cast(100.0 * month2_return_qty / month2_qty as decimal(18, 2)) as varchar(40)) + ''%'' end,'
            + N' month3fhl = case when isnull(month3_qty, 0) = 0 or isnull(month3_return_qty, 0) = 0 then '''''
            + N' else cast(cast(100.0 * month3_return_qty / month3_qty as decimal(18, 2)) as varchar(40)) + ''%'' end'
        set @params = N'@customer_id varchar(100), @userid varchar(100), @today date, @year date, @month1 date,'
            + N' @month2 date, @month3 date, @from date'
        exec sp_executesql @sql, @params, @customer_id, @userid, @today, @year, @month1, @month2, @month3, @from
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
