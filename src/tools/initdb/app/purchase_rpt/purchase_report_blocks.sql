{{/*
Blocks of the purchase analyses and details (paged reports over the audited warehouse purchase
receipts, shop purchase receipts from a supplier and purchase returns): the variables, the figure
columns of the result table and the work that sums the three sources into it.
*/ -}}

{{- /* The variables of purchase_report_body and of the page, declared by the procedure first. */ -}}
{{define "purchase_report_declarations"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @where nvarchar(max), @keys nvarchar(max), @keycols nvarchar(max), @joins nvarchar(max), @order nvarchar(max),
        @wright nvarchar(max), @sright nvarchar(max), @typed bit, @typecol nvarchar(100), @typeval nvarchar(100),
        @skeys nvarchar(max), @head nvarchar(100), @lines nvarchar(100), @idcol nvarchar(100), @datecol nvarchar(100),
        @terms nvarchar(max), @figures nvarchar(max), @sign nvarchar(10), @source int, @index nvarchar(100),
        @indexcol nvarchar(100){{end -}}

{{- /* The figure columns of a purchase report's result table, inside an N'…' literal. */ -}}
{{define "purchase_figure_columns"}}amount numeric(18, 2) null default 0, quantity int null default 0,
            inbound_quantity int null default 0, inbound_amount numeric(18, 2) null default 0,
            outbound_quantity int null default 0, outbound_amount numeric(18, 2) null default 0{{end -}}

{{- /* The purchase reports' work, inside the reset once the procedure has created @table and set:
@keycols (the key columns of the result, comma separated), @keys (their values over the bill a,
its line b, the goods g and the supplier s; #date# stands for the source's bill date), @joins (the
joins after the bill; #lines# and #id# stand for the source's line table and bill id column),
@where (the rights terms of every source, over the same aliases; the block adds the terms of the
procedure's declared filters, #date# in them standing for the source's bill date), @wright (the terms
that only the warehouse bills add, their warehouse a.Warehouse_No), @sright (those of the shop
purchase receipts, their shop a.TinShop), @typed (1: the result keeps bill_type, 0 for a warehouse
receipt, 1 for a return, 2 for a shop receipt), @order (the result's order over the summed work
rows), @index and @indexcol. The work table @tmp is an empty copy of the result; each source adds
its sums there (with two decimals), the sums per key go into the result in @order, so that its
identity follows it, and the work table goes. Every filter value is a statement parameter. */ -}}
{{define "purchase_report_body"}}select @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @typecol = case when @typed = 1 then N', bill_type' else N'' end
        {{- template "list_filter_conditions" .}}
        set @sql = N'select * into ' + @tmp + N' from ' + @table + N' where 1 = 0'
        exec sp_executesql @sql

        set @source = 0
        while @source < 3
        begin
            select @head = case @source when 0 then N'dbo.PuReceipt' when 1 then N'dbo.ShopTin' else N'dbo.PuReturn' end,
                @lines = case @source when 0 then N'dbo.PuReceiptGoods' when 1 then N'dbo.ShopTinGoods' else N'dbo.PuReturnGoods' end,
                @idcol = case @source when 0 then N'PuReceiptID' when 1 then N'ShopTinID' else N'PuReturnID' end,
                @datecol = case @source when 1 then N'a.Tin_Date' else N'a.Receipt_Date' end,
                @terms = case @source when 0 then N' and a.[Type] = 1' + @wright when 1 then N' and a.[Type] = 3' + @sright
                    else @wright end,
                @figures = case when @source = 2 then N'outbound_quantity, outbound_amount' else N'inbound_quantity, inbound_amount' end,
                @sign = case when @source = 2 then N'-' else N'' end,
                @typeval = case when @typed = 0 then N'' when @source = 0 then N', 0' when @source = 1 then N', 2' else N', 1' end
            set @skeys = replace(@keys, N'#date#', @datecol)
            set @sql = N'insert into ' + @tmp + N' (' + @keycols + @typecol + N', quantity, amount, ' + @figures + N')
                select ' + @skeys + @typeval + N', ' + @sign + N'sum(b.Quantity), ' + @sign + N'sum(b.Quantity * b.UnitPrice),
                    sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
                from ' + @head + N' a with (nolock)' + replace(replace(@joins, N'#lines#', @lines), N'#id#', @idcol) + N'
                where a.Posted = 1' + @terms + replace(@where, N'#date#', @datecol) + N'
                group by ' + @skeys
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
            set @source = @source + 1
        end

        set @sql = N'insert into ' + @table + N' (' + @keycols + N', quantity, amount, inbound_quantity, inbound_amount,
                outbound_quantity, outbound_amount)
            select ' + @keycols + N', isnull(sum(quantity), 0), isnull(sum(amount), 0), isnull(sum(inbound_quantity), 0),
                isnull(sum(inbound_amount), 0), isnull(sum(outbound_quantity), 0), isnull(sum(outbound_amount), 0)
            from ' + @tmp + N'
            group by ' + @keycols + N'
            order by ' + @order
        exec sp_executesql @sql
        set @sql = N'drop table ' + @tmp
        exec sp_executesql @sql
        set @sql = N'create index ' + @index + N' on ' + @table + N' (' + @indexcol + N')'
        exec sp_executesql @sql{{end -}}

{{- /* The orders of a purchase report by its net figures, as arms of a case over @order_type. */ -}}
{{define "purchase_report_orders"}}when 'amount_desc' then N'sum(amount) desc'
            when 'amount_asc' then N'sum(amount)'
            when 'quantity_desc' then N'sum(quantity) desc'
            when 'quantity_asc' then N'sum(quantity)'{{end -}}

{{- /* The page columns of a purchase report after its keys (alias t). */ -}}
{{define "purchase_page_figures"}}t.quantity, t.amount, t.inbound_quantity, t.inbound_amount, t.outbound_quantity, t.outbound_amount{{end -}}

{{- /* The supplier a user may see (the bill a's supplier or 全部 in RightSupply), inside an N'…'
literal. */ -}}
{{define "purchase_supplier_right"}} and exists (select 1 from dbo.RightSupply rs where rs.UserNo = @userid
                and (rs.Supply_No = a.Supply_No or rs.Supply_No = N''全部'')){{end -}}

{{- /* The warehouse a user may see (the bill a's warehouse or 全部 in RightWare), inside an N'…'
literal. */ -}}
{{define "purchase_warehouse_right"}} and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid
                and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部'')){{end -}}

{{- /* The purchase bill lists' work (warehouse receipts from suppliers and returns to them): the
variables of wholesale_bill_list_declarations, with @head (the bill table), @lines (its goods
lines), @bill (the bill number column of both) and @type (the bill kind, 0 for a table that holds
one kind only) set, inside the reset. The supplier filters are the list's declarations. One row per audited
bill of a supplier and a warehouse the user may see, in the order of @order_type; both kinds date
their bills by Receipt_Date. */ -}}
{{define "purchase_bill_list_body"}}set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
                bill_id varchar(100) null, bill_date varchar(100) null, supplier_id varchar(100) null,
                supplier_name varchar(200) null, supplier_group varchar(20) null, quantity int null,
                amount numeric(18, 2) null, cost_amount numeric(18, 2) null, unit_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        set @where = case when @type > 0 then N' and a.[Type] = ' + cast(@type as nvarchar(10)) else N'' end
            + N'{{template "purchase_supplier_right" .}}{{template "purchase_warehouse_right" .}}'
        {{- template "list_filter_conditions" .}}
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.' + @bill + N' like ''%'' + @keywords + ''%'' or a.Supply_No like ''%'' + @keywords + ''%''
                or s.Supply_Na like ''%'' + @keywords + ''%'')'
        {{template "paged_report_period" "a.Receipt_Date"}}
        set @order = case @order_type
            when 'amount_desc' then N' order by sum(b.UnitPrice * b.Quantity) desc'
            when 'amount_asc' then N' order by sum(b.UnitPrice * b.Quantity)'
            when 'quantity_desc' then N' order by sum(b.Quantity) desc'
            when 'quantity_asc' then N' order by sum(b.Quantity)'
            when 'supplier_code_asc' then N' order by rtrim(a.Supply_No)'
            when 'supplier_name_asc' then N' order by rtrim(s.Supply_Na)'
            when 'bill_code_asc' then N' order by a.' + @bill
            when 'bill_date_asc' then N' order by convert(varchar(10), a.Receipt_Date, 120)'
            when 'bill_date_desc' then N' order by convert(varchar(10), a.Receipt_Date, 120) desc'
            else N'' end
        set @sql = N'insert into ' + @table + N' (bill_id, bill_date, supplier_id, supplier_name, supplier_group,
                quantity, amount, unit_amount)
            select a.' + @bill + N', convert(varchar(10), a.Receipt_Date, 120), rtrim(a.Supply_No), rtrim(s.Supply_Na),
                rtrim(s.[Group]), sum(b.Quantity), sum(b.UnitPrice * b.Quantity), sum(g.UnitPrice * b.Quantity)
            from ' + @head + N' a with (nolock)
            inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
            inner join ' + @lines + N' b with (nolock) on a.' + @bill + N' = b.' + @bill + N'
            left join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + @dates + N'
            group by a.' + @bill + N', convert(varchar(10), a.Receipt_Date, 120), rtrim(a.Supply_No), rtrim(s.Supply_Na),
                rtrim(s.[Group])' + @order + N'
            create index idx_bill_id on ' + @table + N' (bill_id)'
        exec sp_executesql @sql, N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10),
            @billdate_end varchar(10), {{template "list_filter_declarations" .}}',
            @userid, @keywords, @billdate_begin, @billdate_end, {{template "list_filter_arguments" .}}{{end -}}

{{- /* The parameters of a purchase bill list: the paged reports' own, then its declared filters. */ -}}
{{define "purchase_bill_list_parameters"}}{{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}{{template "list_filter_parameters_last" .}}{{end -}}

{{- /* A purchase bill list from inside its begin: the kind's bill table (BillHead), goods lines
(BillLines), bill number (BillId) and kind (BillType, 0 for a table of one kind) as the installer
fills them. */ -}}
{{define "purchase_bill_list"}}{{template "wholesale_bill_list_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        select @head = N'dbo.{{.BillHead}}', @lines = N'dbo.{{.BillLines}}', @bill = N'{{.BillId}}', @type = {{.BillType}}
        {{template "purchase_bill_list_body" .}}
    end

    {{template "purchase_bill_list_page" .}}{{end -}}

{{- /* The page of the purchase bill lists: the row number as rptid and ordidx only, the bill number
as id. */ -}}
{{define "purchase_bill_list_page"}}set @page = N't.id rptid, t.id ordidx, t.supplier_group, t.bill_id id, t.bill_id code, t.bill_date,
        t.supplier_id, t.supplier_id supplier_code, t.supplier_name, t.quantity, t.amount, t.unit_amount, t.cost_amount'
    {{template "rpt_table_page" "t"}}{{end -}}

{{- /* The balance summaries renumber their rows by @orderby, which the server builds from the grid's
own column names ("a.end_amount desc,a.supplier_code"): any other character is refused before the
text is spliced. */ -}}
{{define "account_sum_orderby_check"}}if isnull(@orderby, '') like '%[^a-zA-Z0-9_., ]%'
    begin
        raiserror(N'无效的排序字段', 16, 1)
        return
    end{{end -}}

{{- /* Drops the ## work table named in the variable given in place of the dot, when this
connection has it. */ -}}
{{define "drop_work_table_when_present"}}if object_id(N'tempdb..' + quotename({{.}})) is not null
        begin
            set @sql = N'drop table ' + quotename({{.}})
            exec sp_executesql @sql
        end{{end -}}


{{- /* The purchase analysis by brand or by goods (.Item "brand" or "goods", as the procedure's
registration sets it), after the procedure's parameters: the bills of the suppliers and brands the
user may see, summed per brand or per goods code and name. */ -}}
{{define "purchase_item_analyse"}}{{template "purchase_report_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            {{if eq .Item "brand"}}brand varchar(100) null{{else}}goods_id varchar(100) null, goods_name varchar(100) null{{end}}, {{template "purchase_figure_columns" .}},
            first_inbound_date varchar(100) null, last_inbound_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'{{if eq .Item "brand"}}brand{{else}}goods_id, goods_name{{end}}', @keys = N'{{if eq .Item "brand"}}rtrim(g.Brand){{else}}rtrim(g.Goods_No), rtrim(g.Goods_Name){{end}}',
            @typed = 0, {{if eq .Item "brand"}}@index = N'idx_brand', @indexcol = N'brand'{{else}}@index = N'idx_goods', @indexcol = N'goods_id'{{end}}, @wright = N'', @sright = N''
        set @joins = N'
                inner join #lines# b on a.#id# = b.#id#
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N'{{template "purchase_supplier_right" .}}
            and exists (select 1 from dbo.RightBrand rb where rb.UserNo = @userid and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        set @order = case @order_type
            {{template "purchase_report_orders" .}}{{if eq .Item "brand"}}
            when 'brand_asc' then N'brand'{{else}}
            when 'goods_code_asc' then N'goods_id'
            when 'goods_name_asc' then N'goods_name'{{end}}
            else N'{{if eq .Item "brand"}}brand{{else}}goods_id, goods_name{{end}}' end
        {{template "purchase_report_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, {{if eq .Item "brand"}}t.brand{{else}}t.goods_id, t.goods_id goods_code, t.goods_name{{end}}, {{template "purchase_page_figures" .}},
        t.first_inbound_date, t.last_inbound_date'
    {{template "rpt_table_page" "t"}}{{end -}}

{{- /* The purchase detail of one brand or one goods (the procedure's @brand_id or @goods_id), after
the procedure's parameters: per item, day and supplier, every user alike. */ -}}
{{define "purchase_item_detail"}}{{template "purchase_report_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, bill_type int null,
            {{if eq .Item "brand"}}brand varchar(100) null{{else}}goods_id varchar(100) null, goods_name varchar(100) null{{end}}, supplier_id varchar(100) null, supplier_name varchar(100) null,
            {{template "purchase_figure_columns" .}}, bill_date varchar(100) null)'
        exec sp_executesql @sql
        select @keycols = N'{{if eq .Item "brand"}}brand{{else}}goods_id, goods_name{{end}}, bill_date, supplier_id, supplier_name',
            @keys = N'{{if eq .Item "brand"}}rtrim(g.Brand){{else}}rtrim(g.Goods_No), rtrim(g.Goods_Name){{end}}, convert(varchar(10), #date#, 120), rtrim(s.Supply_No), rtrim(s.Supply_Na)',
            @typed = 1, {{if eq .Item "brand"}}@index = N'idx_brand', @indexcol = N'brand'{{else}}@index = N'idx_goods', @indexcol = N'goods_id'{{end}}, @wright = N'', @sright = N''
        set @joins = N'
                inner join dbo.Supply s with (nolock) on a.Supply_No = s.Supply_No
                inner join #lines# b on a.#id# = b.#id#
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No'
        set @where = N''
        set @order = case @order_type{{if eq .Item "brand"}}
            {{template "purchase_report_orders" .}}{{end}}
            when 'bill_date_desc' then N'bill_date desc'{{if eq .Item "brand"}}
            when 'brand_asc' then N'brand'{{else}}
            when 'goods_code_asc' then N'goods_id'
            when 'goods_name_asc' then N'goods_name'{{end}}
            when 'supplier_code_asc' then N'supplier_id'
            when 'supplier_name_asc' then N'supplier_name'
            else N'{{if eq .Item "brand"}}brand{{else}}goods_id, goods_name{{end}}, bill_date, supplier_id' end
        {{template "purchase_report_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, {{if eq .Item "brand"}}t.brand{{else}}t.goods_id, t.goods_id goods_code, t.goods_name{{end}}, t.quantity, t.amount, t.bill_date,
        t.supplier_id, t.supplier_id supplier_code, t.supplier_name, t.inbound_quantity, t.inbound_amount,
        t.outbound_quantity, t.outbound_amount'
    {{template "rpt_table_page" "t"}}{{end -}}
