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
@where (the filter and rights terms of every source, over the same aliases), @wright (the terms
that only the warehouse bills add, their warehouse a.Warehouse_No), @sright (those of the shop
purchase receipts, their shop a.TinShop), @typed (1: the result keeps bill_type, 0 for a warehouse
receipt, 1 for a return, 2 for a shop receipt), @order (the result's order over the summed work
rows), @index and @indexcol. The work table @tmp is an empty copy of the result; each source adds
its sums there (with two decimals), the sums per key go into the result in @order, so that its
identity follows it, and the work table goes. Every filter value is a statement parameter. */ -}}
{{define "purchase_report_body"}}select @params = N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10),
                @billdate_end varchar(10), @brand_id varchar(100), @goods_id varchar(100), @supplier_group_id varchar(100)',
            @typecol = case when @typed = 1 then N', bill_type' else N'' end
        if isnull(@billdate_begin, '') <> ''
            set @where = @where + N' and cast(#date# as date) >= cast(@billdate_begin as date)'
        if isnull(@billdate_end, '') <> ''
            set @where = @where + N' and cast(#date# as date) <= cast(@billdate_end as date)'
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
            exec sp_executesql @sql, @params, @userid, @keywords, @billdate_begin, @billdate_end, @brand_id, @goods_id,
                @supplier_group_id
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
