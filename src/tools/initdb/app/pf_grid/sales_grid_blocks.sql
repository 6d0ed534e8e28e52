{{/*
The wholesale sales grids (goods sales detail, customer and goods sales summaries): outbound bills
of Type 1 and customer returns of Type 3 of the franchise, wholesale and agency customers. A
block that takes a variable in place of the dot ("@where") adds to it.
*/ -}}

{{- /* The user's customer right over the bill's customer (alias ct), unless @ignoreright. The
filters of a grid are the list's declarations. */ -}}
{{- define "sales_grid_customer_right"}}if isnull(@ignoreright, 0) = 0
            set {{.}} = {{.}} + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
                + N' and (rc.Customer_ID = ct.Customer_ID or rc.Customer_ID = N''全部''))'{{end -}}

{{- /* The days of the bill column given in place of the dot, into @days. */ -}}
{{- define "sales_grid_days"}}set @days = N''
        if isnull(@date_begin, '') <> '' set @days = @days + N' and cast({{.}} as date) >= cast(@date_begin as date)'
        if isnull(@date_end, '') <> '' set @days = @days + N' and cast({{.}} as date) <= cast(@date_end as date)'{{end -}}

{{- /* The outbound and returned figures of the period into the working table @work (its key column
@resid): one row per @key of the bills a (outbound, then returns on the lines of the ERP generation),
their customer ct and lines b, with the joins @joins and the terms @where; the plan cost of returns
counts against the outbound cost. Then the net figures. */ -}}
{{- define "sales_grid_summary_bills"}}{{template "sales_grid_days" "a.Delivery_Date"}}
        set @sql = N'insert into ' + quotename(@work) + N' (' + @resid + N', sales_qty, sales_amount, sales_bill_count, cost_amount)'
            + N' select rtrim(' + @key + N'), sum(isnull(b.Quantity, 0)), sum(isnull(b.Quantity * b.UnitPrice, 0)),'
            + N' count(distinct a.DeliveryID), sum(isnull(b.Quantity * vp.CostPrice, 0))'
            + N' from dbo.Delivery a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID' + @joins
            + N' left join dbo.vPlan vp on vp.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 1 and ct.Mathod in (N''加盟'', N''批发'', N''代理'')' + @days + @where
            + N' group by ' + @key
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        {{template "sales_grid_days" "a.Receipt_Date"}}
        set @sql = N'insert into ' + quotename(@work) + N' (' + @resid + N', return_qty, return_amount, return_bill_count, cost_amount)'
            + N' select rtrim(' + @key + N'), sum(isnull(b.Quantity, 0)), sum(isnull(b.Quantity * b.BalancePrice, 0)),'
            + N' count(distinct a.PuReceiptID), -sum(isnull(b.Quantity * vp.CostPrice, 0))'
            + N' from dbo.PuReceipt a with (nolock)'
            + N' inner join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID'
            + N' inner join ' + @lines + N' b on b.PuReceiptID = a.PuReceiptID' + @joins
            + N' left join dbo.vPlan vp on vp.Goods_No = b.Goods_No'
            + N' where a.Posted = 1 and a.[Type] = 3 and ct.Mathod in (N''加盟'', N''批发'', N''代理'')' + @days + @where
            + N' group by ' + @key
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid
        set @sql = N'update ' + quotename(@work) + N' set qty = sales_qty - return_qty, amount = sales_amount - return_amount'
        exec sp_executesql @sql{{end -}}

{{- /* The run's table @table from the summary table @sum: the row number by @orderby (or else by the
output list), the row's key column @resid as resid, then the output list @fields; the summary goes
and the run's table gets its index. */ -}}
{{- define "sales_grid_result_table"}}if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.' + @resid + N' resid, ' + @fields
            + N' into ' + @table + N' from ' + quotename(@sum) + N' a'
            + N'; drop table ' + quotename(@sum)
            + N'; create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql{{end -}}

{{- /* A page of the run: the row number as rptid and ordidx, the row's key as id. */ -}}
{{- define "sales_grid_page"}}set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}{{end -}}
