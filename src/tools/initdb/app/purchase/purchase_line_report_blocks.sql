{{/*
The purchase line reports (receipts, orders, returns): one body over the bill kind that the
procedure's variables name. LineHeader, LineGoods, LineDetail: the ERP tables; LineBillId and
LineGoodsKey: their keys; LineDate and LinePrice: the bill day and the line price columns;
LineFixed: a fixed term of the bill header a ("and a.[Type] = 1"), may be empty; LineWarehouse,
LineOrder, LineFinished: "1" when the kind has the warehouse, the order number, the finished flag.
*/ -}}

{{- define "purchase_line_report_parameters"}}{{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* The bills exploded into bill x goods x colour x size lines, then summed over the chosen
columns. @rawoutfields, @orderby, @columns and the id-table names come from the server (its column
map, its own work tables); search texts, days and the user are parameters. */ -}}
{{- define "purchase_line_report_body"}}declare @table nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max),
        @fields nvarchar(max), @select nvarchar(max), @group nvarchar(max), @source nvarchar(max),
        @lines nvarchar(300), @rows nvarchar(300), @cols nvarchar(300), @sums nvarchar(max), @n int, @k int
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @fields = case when isnull(@rawoutfields, '') <> '' then @rawoutfields
        else N'a."bill_code",a."manual_code",a."bill_date",a."supplier_code",a."supplier_abbrev",'
            {{- if .LineWarehouse}} + N'a."warehouse_code",'{{end}}
            + N'a."goods_code",a."avatar_url",a."goods_name",a."color_code",a."color_name",a."size",a."price",'
            + N'a."quantity",a."amount",a."unit_price",a."unit_amount",a."state",'
            {{- if .LineOrder}} + N'a."order_code",'{{end}}{{if .LineFinished}} + N'a."finished",'{{end}}
            + N'a."created_at",a."audited_at",a."remark",a."supplier_name",'
            {{- if .LineWarehouse}} + N'a."warehouse_name",'{{end}}
            + N'a."category",a."brand",a."sex",a."year",a."season"' end
    set @fields = replace(replace(replace(replace(@fields, char(10), N''), char(13), N''), char(9), N''), N' ', N'')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @lines = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @rows = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @cols = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'create table ' + quotename(@lines) + N' (bill_code varchar(50) not null default '''','
            + N' manual_code varchar(50) not null default '''', bill_date varchar(50) not null default '''','
            {{- if .LineWarehouse}} + N' warehouse_code varchar(50) not null default '''','{{end}}
            + N' supplier_code varchar(50) not null default '''', goods_code varchar(50) not null default '''','
            + N' color_code varchar(50) not null default '''', [size] varchar(50) not null default '''','
            + N' quantity int not null default 0, price decimal(18, 2) not null default 0,'
            + N' amount decimal(18, 2) not null default 0, unit_price decimal(18, 2) not null default 0,'
            + N' unit_amount decimal(18, 2) not null default 0)'
        exec sp_executesql @sql

        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @where = @where + N' and exists (select 1 from dbo.RightSupply rs with (nolock) where rs.UserNo = @userid'
            + N' and (rs.Supply_No = a.Supply_No or rs.Supply_No = N''全部''))'
        {{- if .LineWarehouse}}
        set @where = @where + N' and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid'
            + N' and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        {{- end}}
        set @where = @where + N' and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid'
            + N' and (rb.Brand = g.Brand or rb.Brand = N''全部''))'

        {{template "size_column_sums" .}}

        -- One row per bill, goods, price and colour with its size columns, then one per size.
        set @sql = N'select a.{{.LineBillId}} bill_code, cast(cast(a.{{.LineDate}} as date) as char(10)) bill_date,'
            + N' rtrim(a.Supply_No) supplier_code,{{if .LineWarehouse}} rtrim(a.Warehouse_No) warehouse_code,{{end}}'
            + N' rtrim(b.Goods_No) goods_no, isnull(b.{{.LinePrice}}, 0) price, isnull(g.UnitPrice, 0) unit_price,'
            + N' rtrim(c.ColorID) color_code' + @sums + N' into ' + quotename(@rows)
            + N' from dbo.{{.LineHeader}} a with (nolock)'
            + N' inner join dbo.{{.LineGoods}} b with (nolock) on b.{{.LineBillId}} = a.{{.LineBillId}}'
            + N' inner join dbo.{{.LineDetail}} c with (nolock) on c.{{.LineGoodsKey}} = b.{{.LineGoodsKey}}'
            + N' inner join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No'
            {{- if .LineWarehouse}}
            + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No'
            {{- end}}
            + N' inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No where 1 = 1{{if .LineFixed}} {{.LineFixed}}{{end}}' + @where
            + N' group by a.{{.LineBillId}}, cast(cast(a.{{.LineDate}} as date) as char(10)), a.Supply_No,'
            + N'{{if .LineWarehouse}} a.Warehouse_No,{{end}} b.Goods_No, b.{{.LinePrice}}, g.UnitPrice, c.ColorID'
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
            {{template "list_filter_arguments" .}}, @userid
        set @sql = N'create index idx_goods_code on ' + quotename(@rows) + N' (goods_no)'
        exec sp_executesql @sql

        exec dbo.p_GetColDataFromSize @RowTable = @rows, @ColTable = @cols

        set @sql = N'insert into ' + quotename(@lines) + N' (bill_code, bill_date,{{if .LineWarehouse}} warehouse_code,{{end}}'
            + N' supplier_code, goods_code, color_code, [size], quantity, price, amount, unit_price, unit_amount)'
            + N' select bill_code, bill_date,{{if .LineWarehouse}} isnull(warehouse_code, ''''),{{end}} isnull(supplier_code, ''''),'
            + N' goods_no, isnull(color_code, ''''), isnull([size], ''''), isnull(quantity, 0), price,'
            + N' price * isnull(quantity, 0), unit_price, unit_price * isnull(quantity, 0) from ' + quotename(@cols)
        exec sp_executesql @sql
        set @sql = N'drop table ' + quotename(@rows) + N'; drop table ' + quotename(@cols)
        exec sp_executesql @sql

        -- Every output column per size line as a, summed over the chosen descriptive columns.
        set @source = N'select l.bill_code, x.Manual_ID manual_code, l.bill_date, l.supplier_code,'
            + N' rtrim(st.Supply_Abv) supplier_abbrev, rtrim(st.Supply_Na) supplier_name,'
            {{- if .LineWarehouse}}
            + N' l.warehouse_code, rtrim(wt.Warehouse_Na) warehouse_name, x.Purchase_ID order_code,'
            {{- end}}{{if .LineFinished}}
            + N' cast(isnull(x.Flag, 0) as int) finished,'
            {{- end}}
            + N' cast(cast(x.Input_Date as date) as char(10)) created_at, cast(cast(x.PostedDate as date) as char(10)) audited_at,'
            + N' l.goods_code, v.avatar_url, v.name goods_name, v.category_name category, v.brand_name brand,'
            + N' v.year_name [year], v.season_name season, v.sex_name sex, l.color_code, vc.color color_name,'
            + N' l.[size], l.price, l.unit_price, l.quantity, l.amount, l.unit_amount,'
            + N' cast(isnull(x.Posted, 0) as int) state, convert(varchar(500), x.Remark) remark'
            + N' from ' + quotename(@lines) + N' l inner join dbo.{{.LineHeader}} x with (nolock) on x.{{.LineBillId}} = l.bill_code'
            + N' inner join dbo.Supply st with (nolock) on st.Supply_No = l.supplier_code'
            {{- if .LineWarehouse}}
            + N' inner join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = l.warehouse_code'
            {{- end}}
            + N' inner join {{.AppSchemaName}}.v_goods v on v.id = l.goods_code'
            + N' left join dbo.vgoodscolor vc on vc.goods_no = l.goods_code and vc.colorid = l.color_code'
        set @select = replace(replace(replace(@fields, N'a."quantity"', N'sum(a."quantity")"quantity"'),
            N'a."amount"', N'sum(a."amount")"amount"'), N'a."unit_amount"', N'sum(a."unit_amount")"unit_amount"')
        set @group = N',' + replace(replace(replace(@fields, N'a."quantity"', N''), N'a."amount"', N''),
            N'a."unit_amount"', N'') + N','
        while charindex(N',,', @group) > 0 set @group = replace(@group, N',,', N',')
        set @group = case when @group = N',' then N'' else substring(@group, 2, len(@group) - 2) end
        if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.* into ' + @table
            + N' from (select ' + @select + N' from (' + @source + N') a'
            + case when @group = N'' then N'' else N' group by ' + @group end + N') a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id); drop table ' + quotename(@lines)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.id as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}{{end -}}
