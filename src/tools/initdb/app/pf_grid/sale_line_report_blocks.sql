{{/*
The wholesale line reports (sale outbound, customer return, distribution): one body over the bill
kind that the procedure's variables name. LineHeader, LineGoods, LineDetail: the ERP tables;
LineBillId and LineGoodsKey: their keys; LineDate, LinePrice and LineMode: the bill day, the line's
settlement price and the bill's mode column; LineFixed: a fixed term of the bill header a, may be
empty; LineOutbound, LineReturn, LineDistribute: "1" for the kind, which gives the bills the line
came from or led to (dist_code and order_code; return_code; finished, outbound_code and
order_code). With LineReturn the goods and colour lines are those of the ERP generation.
Days are written as cast(cast(x as date) as char(10)), the same "yyyy-mm-dd" as convert style
120: a styled conversion looks up the session's language on every row on some servers, which
over the size rows of a year's bills cost most of a first page.
*/ -}}

{{- define "sale_line_report_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The result table from the rows in @source: @fields with the figures named in @figures
summed under their own names, grouped by the other fields (no grouping when none is left), numbered
by @orderby or else by every field; then its index. */ -}}
{{- define "summed_result_table"}}set @select = @fields
        set @group = N',' + @fields + N','
        set @k = 1
        while @k <= len(@figures)
        begin
            set @name = substring(@figures, @k, charindex(N',', @figures + N',', @k) - @k)
            set @select = replace(@select, N'a."' + @name + N'"', N'sum(a."' + @name + N'")"' + @name + N'"')
            set @group = replace(@group, N',a."' + @name + N'",', N',,')
            set @k = @k + len(@name) + 1
        end
        while charindex(N',,', @group) > 0 set @group = replace(@group, N',,', N',')
        set @group = case when @group = N',' then N'' else substring(@group, 2, len(@group) - 2) end
        if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.* into ' + @table
            + N' from (select ' + @select + N' from (' + @source + N') a'
            + case when @group = N'' then N'' else N' group by ' + @group end + N') a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql{{end -}}

{{- /* The bills exploded into bill x goods x price x colour x size lines, priced at the customer's
tag price, then summed over the chosen columns. @rawoutfields, @orderby, @columns and the id-table
names come from the server (its column map, its own work tables); search texts, days, states and
the user are parameters. */ -}}
{{- define "sale_line_report_body"}}declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max),
        @fields nvarchar(max), @select nvarchar(max), @group nvarchar(max), @source nvarchar(max),
        @figures nvarchar(200), @name nvarchar(100), @lines nvarchar(300), @rows nvarchar(300), @cols nvarchar(300),
        @sums nvarchar(max), @goods_lines nvarchar(100), @color_lines nvarchar(100), @line_key nvarchar(100),
        @n int, @k int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."manual_code",a."bill_date",a."customer_code",a."customer_abbrev",'
            + N'a."warehouse_code",a."warehouse_name",a."salesman_name",a."outbound_mode",a."goods_code",'
            + N'a."avatar_url",a."goods_name",a."color_code",a."color_name",a."size",a."price",a."quantity",'
            + N'a."amount",a."unit_price",a."unit_amount",a."state",'
            {{- if .LineOutbound}} + N'a."dist_code",a."order_code",'{{end}}
            {{- if .LineReturn}} + N'a."return_code",'{{end}}
            {{- if .LineDistribute}} + N'a."finished",a."outbound_code",a."order_code",'{{end}}
            + N'a."created_at",a."audited_at",a."remark",a."customer_name",a."province",a."city",'
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')
    set @goods_lines = N'{{.LineGoods}}'
    set @color_lines = N'{{.LineDetail}}'
    set @line_key = N'{{.LineGoodsKey}}'
    {{- if .LineReturn}}
    -- Only the 635 generation keeps return lines in the receipt's own line tables.
    if isnull(@erp_version, '') <> '635'
        select @goods_lines = N'PuReceiptSSGoods', @color_lines = N'PuReceiptSSDetail', @line_key = N'PuReceiptSSGoodsID'
    {{- end}}

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @lines = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'create table ' + quotename(@lines) + N' (bill_code varchar(50) not null default '''','
            + N' bill_date varchar(50) not null default '''', warehouse_code varchar(50) not null default '''','
            + N' customer_code varchar(50) not null default '''', goods_code varchar(50) not null default '''','
            + N' color_code varchar(50) not null default '''', [size] varchar(50) not null default '''','
            + N' quantity int not null default 0, price decimal(18, 2) not null default 0,'
            + N' amount decimal(18, 2) not null default 0, unit_price decimal(18, 2) not null default 0,'
            + N' unit_amount decimal(18, 2) not null default 0)'
        exec sp_executesql @sql

        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @where = @where + N' and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid'
            + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
            + N' and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid'
            + N' and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        set @where = @where + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
            + N' and (rb.Brand = g.Brand or rb.Brand = N''全部''))'

        {{template "size_column_sums" .}}

        -- One row per bill, goods, price and colour with its size columns, then one per size.
        set @sql = N'select a.{{.LineBillId}} bill_code, cast(cast(a.{{.LineDate}} as date) as char(10)) bill_date,'
            + N' rtrim(a.Warehouse_No) warehouse_code, rtrim(a.Customer_ID) customer_code, rtrim(b.Goods_No) goods_no,'
            + N' isnull(b.{{.LinePrice}}, 0) price, cast(0 as decimal(18, 2)) unit_price, rtrim(c.ColorID) colorid'
            + @sums + N' into ' + quotename(@rows)
            + N' from dbo.{{.LineHeader}} a with (nolock)'
            + N' inner join dbo.' + quotename(@goods_lines) + N' b with (nolock) on b.{{.LineBillId}} = a.{{.LineBillId}}'
            + N' inner join dbo.' + quotename(@color_lines) + N' c with (nolock) on c.' + quotename(@line_key)
            + N' = b.' + quotename(@line_key)
            + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No where 1 = 1{{if .LineFixed}} {{.LineFixed}}{{end}}' + @where
            + N' group by a.{{.LineBillId}}, cast(cast(a.{{.LineDate}} as date) as char(10)), a.Warehouse_No, a.Customer_ID,'
            + N' b.Goods_No, b.{{.LinePrice}}, c.ColorID'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
            {{template "list_filter_arguments" .}}, @userid
        set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
        exec sp_executesql @sql

        exec dbo.p_GetColDataFromSize @RowTable = @rows, @ColTable = @cols
        exec {{.AppSchemaName}}.p_update_goods_unitprice_by_batch @table = @cols, @price_field = 'unit_price',
            @customerid_field = 'customer_code', @goodsid_field = 'goods_no'

        set @sql = N'insert into ' + quotename(@lines) + N' (bill_code, bill_date, warehouse_code, customer_code,'
            + N' goods_code, color_code, [size], quantity, price, amount, unit_price, unit_amount)'
            + N' select bill_code, bill_date, isnull(warehouse_code, ''''), isnull(customer_code, ''''), goods_no,'
            + N' isnull(colorid, ''''), isnull([size], ''''), isnull(quantity, 0), price, price * isnull(quantity, 0),'
            + N' unit_price, unit_price * isnull(quantity, 0) from ' + quotename(@cols)
        exec sp_executesql @sql
        set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
        exec sp_executesql @sql

        -- Every output column per size line as a, summed over the chosen descriptive columns.
        set @source = N'select l.bill_code, x.Manual_ID manual_code, l.bill_date, l.customer_code,'
            + N' rtrim(ct.Abbrev) customer_abbrev, rtrim(ct.Customer_Na) customer_name, ct.Province province,'
            + N' ct.City city, l.warehouse_code, rtrim(wt.Warehouse_Na) warehouse_name, x.Saleman salesman_name,'
            + N' x.{{.LineMode}} outbound_mode,'
            {{- if .LineOutbound}}
            + N' x.SortingID dist_code, x.OrderID order_code,'
            {{- end}}{{if .LineReturn}}
            + N' x.DealereturnID return_code,'
            {{- end}}{{if .LineDistribute}}
            + N' cast(isnull(x.Flag, 0) as int) finished, o.DeliveryID outbound_code, x.OrderID order_code,'
            {{- end}}
            + N' cast(cast(x.Input_Date as date) as char(10)) created_at, cast(cast(x.PostedDate as date) as char(10)) audited_at,'
            + N' l.goods_code, v.avatar_url, v.name goods_name, v.category_name category, v.brand_name brand,'
            + N' v.year_name [year], v.season_name season, v.sex_name sex, l.color_code, vc.color color_name,'
            + N' l.[size], l.price, l.unit_price, l.quantity, l.amount, l.unit_amount,'
            + N' cast(isnull(x.Posted, 0) as int) state, convert(varchar(500), x.Remark) remark'
            + N' from ' + quotename(@lines) + N' l inner join dbo.{{.LineHeader}} x with (nolock) on x.{{.LineBillId}} = l.bill_code'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = l.customer_code'
            + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = l.warehouse_code'
            + N' inner join {{.AppSchemaName}}.v_goods v with (nolock) on v.id = l.goods_code'
            {{- if .LineDistribute}}
            -- One outbound bill per distribution bill, so that a second one never counts its lines twice.
            + N' left join (select SortingID, min(DeliveryID) DeliveryID from dbo.Delivery with (nolock)'
            + N' where isnull(SortingID, '''') <> '''' group by SortingID) o on o.SortingID = l.bill_code'
            {{- end}}
            + N' left join dbo.vgoodscolor vc on vc.goods_no = l.goods_code and vc.colorid = l.color_code'
        set @figures = N'quantity,amount,unit_amount'
        {{template "summed_result_table" .}}
        set @sql = N'drop table ' + quotename(@lines)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}{{end -}}
