create procedure {{.AppSchemaName}}.p_rpt_sale_distribute_track_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    -- Distributed quantities of audited distribution bills beside what audited sale outbound bills
    -- delivered. @rawoutfields, @orderby, @columns and the id-table names come from the server;
    -- search texts, days and the user are parameters.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @select nvarchar(max), @group nvarchar(max), @source nvarchar(max), @figures nvarchar(200),
        @name nvarchar(100), @lines nvarchar(300), @rows nvarchar(300), @cols nvarchar(300), @sums nvarchar(max),
        @size_columns nvarchar(max), @bills nvarchar(max), @goods nvarchar(max), @days nvarchar(max),
        @params nvarchar(max), @attribute bit, @show_dist bit, @n int, @k int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."bill_date",a."customer_code",a."customer_abbrev",a."goods_code",a."avatar_url",'
            + N'a."goods_name",a."color_code",a."color_name",a."size",a."dist_qty",a."dist_amount",a."outbound_qty",'
            + N'a."outbound_amount",a."diff_qty",a."diff_amount",a."customer_name",a."province",a."city",'
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        -- Deliveries count against their distribution bill when the bill shows, or when its
        -- figures show and only the distribution day limits the run.
        set @show_dist = case when charindex(N'a."bill_code', @fields) > 0 or charindex(N'a."dist_', @fields) > 0
            or charindex(N'a."diff_', @fields) > 0 then 1 else 0 end
        set @attribute = case when charindex(N'a."bill_code', @fields) > 0
            or (@show_dist = 1 and isnull(@date_scope, 0) = 0) then 1 else 0 end
        set @lines = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'create table ' + quotename(@lines) + N' (bill_code varchar(50) not null default '''','
            + N' bill_date varchar(50) not null default '''', customer_code varchar(50) not null default '''','
            + N' goods_code varchar(50) not null default '''', color_code varchar(50) not null default '''','
            + N' [size] varchar(50) not null default '''', dist_qty int not null default 0,'
            + N' dist_amount decimal(18, 2) not null default 0, outbound_qty int not null default 0,'
            + N' outbound_amount decimal(18, 2) not null default 0, diff_qty int not null default 0,'
            + N' diff_amount decimal(18, 2) not null default 0)'
        exec sp_executesql @sql

        -- The bill terms (a: the distribution or outbound bill, ct: its customer) and the goods terms.
        set @bills = N''
        set @goods = N''
        {{- template "list_filter_conditions" .}}
        set @bills = @bills + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        set @goods = @goods + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
            + N' and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'

        {{template "size_column_sums" .}}
        set @size_columns = N''
        set @k = 1
        while @k <= isnull(@n, 0)
        begin
            set @size_columns = @size_columns + N', S' + cast(@k as nvarchar(10)) + N' int'
            set @k = @k + 1
        end

        -- The distributed side.
        set @days = N''
        if isnull(@date_begin, '') <> '' set @days = @days + N' and cast(a.Sorting_Date as date) >= cast(@date_begin as date)'
        if isnull(@date_end, '') <> '' set @days = @days + N' and cast(a.Sorting_Date as date) <= cast(@date_end as date)'
        set @sql = N'select a.SortingID bill_code, cast(cast(a.Sorting_Date as date) as char(10)) bill_date,'
            + N' rtrim(a.Customer_ID) customer_code, rtrim(b.Goods_No) goods_no, isnull(b.UnitPrice, 0) price,'
            + N' rtrim(c.ColorID) colorid' + @sums + N' into ' + quotename(@rows)
            + N' from dbo.Sorting a with (nolock)'
            + N' inner join dbo.SortingGoods b with (nolock) on b.SortingID = a.SortingID'
            + N' inner join dbo.SortingDetail c with (nolock) on c.SortingGoodsID = b.SortingGoodsID'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where isnull(a.Posted, 0) = 1' + @days + @bills + @goods
            + N' group by a.SortingID, cast(cast(a.Sorting_Date as date) as char(10)), a.Customer_ID, b.Goods_No, b.UnitPrice, c.ColorID'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
        exec sp_executesql @sql
        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @rows, @ColTable = @cols
        set @sql = N'insert into ' + quotename(@lines) + N' (bill_code, bill_date, customer_code, goods_code, color_code,'
            + N' [size], dist_qty, dist_amount, diff_qty, diff_amount)'
            + N' select bill_code, bill_date, isnull(customer_code, ''''), goods_no, isnull(colorid, ''''), isnull([size], ''''),'
            + N' isnull(quantity, 0), price * isnull(quantity, 0), isnull(quantity, 0), price * isnull(quantity, 0)'
            + N' from ' + quotename(@cols)
            + N'; drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
        exec sp_executesql @sql

        -- The delivered side: sale outbound bills only (no warehouse transfer-out), several on one
        -- distribution bill adding up against it.
        set @sql = N'create table ' + quotename(@rows) + N' (bill_code varchar(50), bill_date varchar(50),'
            + N' customer_code varchar(50), goods_no varchar(50), price decimal(18, 2), colorid varchar(50)'
            + @size_columns + N')'
        exec sp_executesql @sql
        if @attribute = 1
        begin
            set @sql = N'insert into ' + quotename(@rows) + N' select s.bill_code, s.bill_date, s.customer_code,'
                + N' rtrim(b.Goods_No), isnull(b.UnitPrice, 0), rtrim(c.ColorID)' + @sums
                + N' from dbo.Delivery a with (nolock)'
                + N' inner join (select distinct bill_code, bill_date, customer_code from ' + quotename(@lines)
                + N' where bill_code <> '''') s on s.bill_code = a.SortingID'
                + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
                + N' inner join dbo.DeliveryDetail c with (nolock) on c.DeliveryGoodsID = b.DeliveryGoodsID'
                + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
                + N' where isnull(a.Posted, 0) = 1 and a.[Type] in (1, 2)' + @goods
                + N' group by s.bill_code, s.bill_date, s.customer_code, b.Goods_No, b.UnitPrice, c.ColorID'
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end
        set @days = N''
        if isnull(@date_begin, '') <> '' set @days = @days + N' and cast(a.Delivery_Date as date) >= cast(@date_begin as date)'
        if isnull(@date_end, '') <> '' set @days = @days + N' and cast(a.Delivery_Date as date) <= cast(@date_end as date)'
        if @attribute = 1
            set @days = @days + N' and isnull(a.SortingID, '''') not in (select bill_code from ' + quotename(@lines)
                + N' where bill_code <> '''')'
        set @sql = N'insert into ' + quotename(@rows) + N' select '''', cast(cast(a.Delivery_Date as date) as char(10)),'
            + N' rtrim(a.Customer_ID), rtrim(b.Goods_No), isnull(b.UnitPrice, 0), rtrim(c.ColorID)' + @sums
            + N' from dbo.Delivery a with (nolock)'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID'
            + N' inner join dbo.DeliveryDetail c with (nolock) on c.DeliveryGoodsID = b.DeliveryGoodsID'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No'
            + N' where isnull(a.Posted, 0) = 1 and a.[Type] in (1, 2)' + @days + @bills + @goods
            + N' group by cast(cast(a.Delivery_Date as date) as char(10)), a.Customer_ID, b.Goods_No, b.UnitPrice, c.ColorID'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
        exec sp_executesql @sql
        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @rows, @ColTable = @cols
        set @sql = N'insert into ' + quotename(@lines) + N' (bill_code, bill_date, customer_code, goods_code, color_code,'
            + N' [size], outbound_qty, outbound_amount, diff_qty, diff_amount)'
            + N' select isnull(bill_code, ''''), isnull(bill_date, ''''), isnull(customer_code, ''''), goods_no,'
            + N' isnull(colorid, ''''), isnull([size], ''''), isnull(quantity, 0), price * isnull(quantity, 0),'
            + N' -isnull(quantity, 0), -price * isnull(quantity, 0) from ' + quotename(@cols)
            + N'; drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
        exec sp_executesql @sql

        set @source = N'select l.bill_code, l.bill_date, l.customer_code, rtrim(ct.Abbrev) customer_abbrev,'
            + N' rtrim(ct.Customer_Na) customer_name, ct.Province province, ct.City city, l.goods_code, v.avatar_url,'
            + N' v.name goods_name, v.category_name category, v.brand_name brand, v.year_name [year],'
            + N' v.season_name season, v.sex_name sex, l.color_code, vc.color color_name, l.[size], l.dist_qty,'
            + N' l.dist_amount, l.outbound_qty, l.outbound_amount, l.diff_qty, l.diff_amount'
            + N' from ' + quotename(@lines) + N' l'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = l.customer_code'
            + N' inner join {{.AppSchemaName}}.v_goods v with (nolock) on v.id = l.goods_code'
            + N' left join dbo.vgoodscolor vc on vc.goods_no = l.goods_code and vc.colorid = l.color_code'
        set @figures = N'dist_qty,dist_amount,outbound_qty,outbound_amount,diff_qty,diff_amount'
        {{template "summed_result_table" .}}
        set @sql = N'drop table ' + quotename(@lines)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
