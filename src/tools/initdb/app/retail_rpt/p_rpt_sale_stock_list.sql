{{/*
Sales beside stock: the shops' posted retail sales of the period and the current stock of shops
and warehouses, one staging row per item, goods, colour and size and per source, then grouped by
the chosen columns; the last purchase price of each warehouse's or shop's goods is set on the
result. Sales are read only when sale_qty is chosen, stock only when stock_qty is, the price only
with goods_code and last_purprice. @rawoutfields, @orderby, @columns and the id-table names come
from the server (its column map, its own work tables); search text, days and the user are
parameters.
*/ -}}
create procedure {{.AppSchemaName}}.p_rpt_sale_stock_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @exclude_retail_order_id bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @select nvarchar(max), @group nvarchar(max), @source nvarchar(max), @staging nvarchar(300),
        @rows nvarchar(300), @cols nvarchar(300), @sums nvarchar(max), @goods_where nvarchar(max),
        @shop_where nvarchar(max), @ware_where nvarchar(max), @sale_where nvarchar(max),
        @params nvarchar(max), @pass int, @kind nvarchar(10), @figure sysname, @n int, @k int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."avatar_url",a."goods_code",a."goods_name",a."item_type",a."item_code",a."item_name",'
            + N'a."color_code",a."color_name",a."size",a."sale_qty",a."stock_qty",a."category",a."category2",'
            + N'a."brand",a."sex",a."year",a."season",a."last_purprice"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @staging = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'create table ' + quotename(@staging) + N' (item_type varchar(50) not null default '''','
            + N' item_code varchar(50) not null default '''', item_name varchar(50) not null default '''','
            + N' goods_code varchar(50) not null default '''', color_code varchar(50) not null default '''','
            + N' [size] varchar(50) not null default '''', sale_qty int not null default 0,'
            + N' stock_qty int not null default 0, last_purprice decimal(18, 2) null)'
        exec sp_executesql @sql

        set @goods_where = N''
        set @shop_where = N''
        set @ware_where = N''
        set @sale_where = N''
        {{- template "list_filter_conditions" .}}
        set @goods_where = @goods_where + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
            + N' and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        set @shop_where = @shop_where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'

        {{template "size_count"}}
        set @sums = N''
        set @k = 1
        while @k <= isnull(@n, 0)
        begin
            set @sums = @sums + N', sum(c.S' + cast(@k as nvarchar(10)) + N') S' + cast(@k as nvarchar(10))
            set @k = @k + 1
        end

        -- Three passes: the shops' sales, the shops' stock, the warehouses' stock; each gives item x
        -- goods x colour rows with their size columns, turned into one row per size.
        set @pass = 1
        while @pass <= 3
        begin
            set @sql = null
            set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
            if @pass = 1 and charindex(N'a."sale_qty"', @fields) > 0
                set @sql = N'select rtrim(a.Customer_ID) item_code, rtrim(ct.Abbrev) item_name, rtrim(b.Goods_No) goods_no,'
                    + N' rtrim(c.ColorID) colorid' + @sums + N' into ' + quotename(@rows)
                    + N' from dbo.Vn_Check a with (nolock)'
                    + N' inner join dbo.Vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID'
                    + N' inner join dbo.Vn_CheckDetail c with (nolock) on b.CheckGoodsID = c.CheckGoodsID'
                    + N' inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID'
                    + N' inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No where a.Posted = 1' + @goods_where
                    + case when @exclude_retail_order_id = 1 then N' and isnull(a.RetailOrderID, '''') = ''''' else N'' end
                    + @sale_where + @shop_where
                    + N' group by rtrim(a.Customer_ID), rtrim(ct.Abbrev), rtrim(b.Goods_No), rtrim(c.ColorID)'
            if @pass = 2 and charindex(N'a."stock_qty"', @fields) > 0
                set @sql = N'select rtrim(a.Customer_ID) item_code, rtrim(ct.Abbrev) item_name, rtrim(a.Goods_No) goods_no,'
                    + N' rtrim(c.ColorID) colorid' + @sums + N' into ' + quotename(@rows)
                    + N' from dbo.CStock a with (nolock) inner join dbo.CStockDetail c with (nolock) on a.StockCode = c.StockCode'
                    + N' inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID'
                    + N' inner join dbo.Goods g with (nolock) on a.Goods_No = g.Goods_No'
                    + N' where ct.Mathod in (N''自营'', N''专柜'', N''加盟'', N''代理'')' + @goods_where + @shop_where
                    + N' group by rtrim(a.Customer_ID), rtrim(ct.Abbrev), rtrim(a.Goods_No), rtrim(c.ColorID)'
            if @pass = 3 and charindex(N'a."stock_qty"', @fields) > 0
                set @sql = N'select rtrim(a.Warehouse_No) item_code, rtrim(wt.Warehouse_Na) item_name, rtrim(a.Goods_No) goods_no,'
                    + N' rtrim(c.ColorID) colorid' + @sums + N' into ' + quotename(@rows)
                    + N' from dbo.Stock a with (nolock) inner join dbo.StockDetail c with (nolock) on a.StockCode = c.StockCode'
                    + N' inner join dbo.Warehouse wt with (nolock) on a.Warehouse_No = wt.Warehouse_No'
                    + N' inner join dbo.Goods g with (nolock) on a.Goods_No = g.Goods_No where 1 = 1' + @goods_where
                    + @ware_where
                    + N' and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid'
                    + N' and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
                    + N' group by rtrim(a.Warehouse_No), rtrim(wt.Warehouse_Na), rtrim(a.Goods_No), rtrim(c.ColorID)'
            if @sql is not null
            begin
                exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
                set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
                exec sp_executesql @sql
                exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @rows, @ColTable = @cols
                set @kind = case when @pass = 3 then N'仓库' else N'店铺' end
                set @figure = case when @pass = 1 then N'sale_qty' else N'stock_qty' end
                set @sql = N'insert into ' + quotename(@staging) + N' (item_type, item_code, item_name, goods_code, color_code, [size], '
                    + quotename(@figure) + N') select @kind, isnull(item_code, ''''), isnull(item_name, ''''), goods_no,'
                    + N' isnull(colorid, ''''), isnull([size], ''''), isnull(quantity, 0) from ' + quotename(@cols)
                exec sp_executesql @sql, N'@kind nvarchar(10)', @kind
                set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
                exec sp_executesql @sql
            end
            set @pass = @pass + 1
        end

        if @goods_show = 1
            set @source = N'select isnull(s.item_type, '''') item_type, isnull(s.item_code, '''') item_code,'
                + N' isnull(s.item_name, '''') item_name, v.id goods_code, isnull(s.color_code, '''') color_code,'
                + N' isnull(s.[size], '''') [size], v.avatar_url, v.name goods_name, v.category_name category,'
                + N' v.category2_name category2, v.brand_name brand, v.year_name [year], v.season_name season, v.sex_name sex,'
                + N' isnull(vc.color, '''') color_name, isnull(s.sale_qty, 0) sale_qty, isnull(s.stock_qty, 0) stock_qty,'
                + N' s.last_purprice from {{.AppSchemaName}}.v_goods v inner join dbo.Goods g with (nolock) on g.Goods_No = v.id'
                + N' left join ' + quotename(@staging) + N' s on s.goods_code = v.id'
                + N' left join dbo.vgoodscolor vc on vc.goods_no = v.id and vc.colorid = s.color_code'
                + N' where v.state = 1' + @goods_where
        else
            set @source = N'select s.item_type, s.item_code, s.item_name, s.goods_code, s.color_code, s.[size], v.avatar_url,'
                + N' v.name goods_name, v.category_name category, v.category2_name category2, v.brand_name brand,'
                + N' v.year_name [year], v.season_name season, v.sex_name sex, vc.color color_name, s.sale_qty, s.stock_qty,'
                + N' s.last_purprice from ' + quotename(@staging) + N' s inner join {{.AppSchemaName}}.v_goods v on v.id = s.goods_code'
                + N' left join dbo.vgoodscolor vc on vc.goods_no = s.goods_code and vc.colorid = s.color_code'
        set @select = replace(replace(@fields, N'a."sale_qty"', N'sum(a."sale_qty")"sale_qty"'),
            N'a."stock_qty"', N'sum(a."stock_qty")"stock_qty"')
        set @group = N',' + replace(replace(@fields, N'a."sale_qty"', N''), N'a."stock_qty"', N'') + N','
        while charindex(N',,', @group) > 0 set @group = replace(@group, N',,', N',')
        set @group = case when @group = N',' then N'' else substring(@group, 2, len(@group) - 2) end
        if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.* into ' + @table
            + N' from (select ' + @select + N' from (' + @source + N') a'
            + case when @group = N'' then N'' else N' group by ' + @group end + N') a'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        -- The unit price of the newest posted purchase of the item's goods (the largest bill of
        -- that day): warehouse receipts of type 1 for warehouse rows, shop receipts of type 3 for
        -- shop rows.
        if charindex(N'a."goods_code"', @fields) > 0 and charindex(N'a."last_purprice"', @fields) > 0
        begin
            set @sql = N'update t set last_purprice = (select top 1 pg.UnitPrice from dbo.Pureceipt h with (nolock)'
                + N' inner join dbo.PureceiptGoods pg with (nolock) on pg.PureceiptID = h.PureceiptID'
                + N' where h.Warehouse_No = t.item_code and pg.Goods_No = t.goods_code and h.posted = 1 and h.[type] = 1'
                + N' order by h.Receipt_Date desc, h.PureceiptID desc)'
                + N' from ' + @table + N' t where t.item_type = N''仓库'';'
                + N' update t set last_purprice = (select top 1 pg.UnitPrice from dbo.ShopTin h with (nolock)'
                + N' inner join dbo.ShopTinGoods pg with (nolock) on pg.ShopTinID = h.ShopTinID'
                + N' where h.TinShop = t.item_code and pg.Goods_No = t.goods_code and h.posted = 1 and h.[type] = 3'
                + N' order by h.Tin_Date desc, h.ShopTinID desc)'
                + N' from ' + @table + N' t where t.item_type = N''店铺'''
            exec sp_executesql @sql
        end
        set @sql = N'create index idx_id on ' + @table + N' (id); drop table ' + quotename(@staging)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
