{{/*
Blocks of the paged report procedures (the wholesale analyses): the filters a report declares
after list_parameters when it writes them itself, the tag check and table names, the start of a
reset, the period terms and the wholesale customer term. The filters, their terms and the
statements' parameters come from list_filter_parameters, list_filter_conditions (into @where),
list_filter_declarations and list_filter_arguments; the page is rpt_table_page of
list_procedure_blocks.sql.
*/ -}}

{{- /* The parameters after list_parameters of the paged reports that write their filter parameters
themselves (the wholesale reports take them from their declarations through list_filter_parameters),
each ending with a comma, so the report's own filters follow. */ -}}
{{define "paged_report_parameters"}}@extra varchar(500) = '',
    @keywords varchar(100) = '',
    @billdate_begin varchar(10) = '',
    @billdate_end varchar(10) = '',
    @order_type varchar(250) = '',
    @display_mode varchar(100) = 'fold',{{end -}}

{{- /* The tag names the run's tables, so only a tag of 32 hexadecimal digits passes; then the
result table @table and the work table @tmp. The procedure declares both as nvarchar(300). */ -}}
{{define "paged_report_tables"}}if isnull(@rpttag, '') = '' or len(@rpttag) <> 32 or @rpttag like '%[^0-9a-fA-F]%'
    begin
        raiserror(N'Rpttag不能包含特殊字符', 16, 1)
        return
    end
    set @table = N'{{.RptSchemaName}}.r' + @rpttag
    set @tmp = @table + N'_tmp'{{end -}}

{{- /* The start of a reset: the tag's old result and work tables go, and the page starts at the
first row. The procedure declares @sql nvarchar(max). */ -}}
{{define "paged_report_reset"}}{{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@tmp"}}
        set @offset = 0{{end -}}

{{- /* The period terms over the bill date given to the block in place of the dot, into @dates
(nvarchar(max)); the statement takes @billdate_begin and @billdate_end as parameters. */ -}}
{{define "paged_report_period"}}set @dates = N''
        if isnull(@billdate_begin, '') <> ''
            set @dates = @dates + N' and cast({{.}} as date) >= cast(@billdate_begin as date)'
        if isnull(@billdate_end, '') <> ''
            set @dates = @dates + N' and cast({{.}} as date) <= cast(@billdate_end as date)'{{end -}}

{{- /* The wholesale customers (the customer's Customer row under the alias c), inside a N'…'
literal. */ -}}
{{define "wholesale_customer_term"}}c.Mathod in (N''加盟'', N''批发'', N''代理''){{end -}}

{{- /* The sales analyses' work (goods, customer, supplier, salesman, brand and the two details):
the procedure declares and sets @keydefs (the key columns of the work table), @keycols (their
names), @skeys and @rkeys (their values on a sale and a return line: bill a, line b, customer c,
goods g, plan cost p, and what @joins adds), @joins, @where (the terms of its filters, from list_filter_conditions, over the
same aliases), @wholesale
(1: only wholesale customers), @counts (1: the result keeps bill_count and return_bill_count),
@bill_keys (1: the keys and the terms of @where are the bill's and its customer's alone, over a
and c, and @joins is empty; 2: the keys are the goods' first, @goods_keys over g, named by
@goods_keycols, then the bill's and its customer's, @skeys and @rkeys over a and c, named by
@bill_keycols; the terms of @where are over g alone and @joins is empty), @order (the report order over the grouped work rows t) and @lines
(the return line table), then calls the block inside its reset. Every filter the statements read
reaches them as a parameter. */ -}}
{{define "sales_analyse_body"}}set @sql = N'create table ' + @tmp + N' (' + @keydefs + N',
            sales_quantity int null default 0, sales_amount numeric(18, 2) null default 0,
            return_quantity int null default 0, return_amount numeric(18, 2) null default 0,
            fact_quantity int null default 0, fact_amount numeric(18, 2) null default 0,
            cost_amount numeric(18, 2) not null default 0,
            bill_count int null default 0, return_bill_count int null default 0)'
        exec sp_executesql @sql
        set @customers = case when @wholesale = 1 then N' and {{template "wholesale_customer_term" .}}' else N'' end
        if isnull(@bill_keys, 0) <> 2 set @where = @where + @customers
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        set @work = @table + N'_tmp2'
        if @bill_keys = 2
        begin
            -- The goods that pass, each with its plan cost and the number of its keys (ranked, so
            -- that goods of the same keys share it): the lines are then summed over two integers.
            set @goods = N'##' + replace(cast(newid() as varchar(36)), '-', '')
            set @sql = N'select * into ' + @goods + N'
                from (select g.Goods_No, p.CostPrice, dense_rank() over (order by ' + @goods_keys + N'), ' + @goods_keys + N'
                    from dbo.Goods g with (nolock)
                    left join dbo.vPlan p on g.Goods_No = p.Goods_No
                    where 1 = 1' + @where + N') k (goods_no, cost_price, goods_key, ' + @goods_keycols + N')'
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end

        set @bills = N'dbo.Delivery'
        set @bill_id = N'DeliveryID'
        set @bill_type = N'1'
        set @bill_lines = N'dbo.DeliveryGoods b with (nolock)'
        set @price = N'UnitPrice'
        set @figures = N'sales_quantity, sales_amount, cost_amount, bill_count'
        set @sign = N''
        set @keys = @skeys
        {{template "paged_report_period" "a.Delivery_Date"}}
        {{template "sales_analyse_lines" .}}

        set @bills = N'dbo.PuReceipt'
        set @bill_id = N'PuReceiptID'
        set @bill_type = N'3'
        set @bill_lines = @lines + N' b'
        set @price = N'BalancePrice'
        set @figures = N'return_quantity, return_amount, cost_amount, return_bill_count'
        set @sign = N'-'
        set @keys = @rkeys
        {{template "paged_report_period" "a.Receipt_Date"}}
        {{template "sales_analyse_lines" .}}
        if @bill_keys = 2
        begin
            set @sql = N'drop table ' + @goods
            exec sp_executesql @sql
        end

        set @sql = N'update ' + @tmp + N' set fact_quantity = isnull(sales_quantity, 0) - isnull(return_quantity, 0),
                fact_amount = isnull(sales_amount, 0) - isnull(return_amount, 0)
            select row_number() over (order by ' + @order + N') id, ' + @keycols + N',
                sum(t.sales_quantity) sales_quantity, sum(t.sales_amount) sales_amount,
                sum(t.return_quantity) return_quantity, sum(t.return_amount) return_amount,
                sum(t.fact_quantity) fact_quantity, sum(t.fact_amount) fact_amount,'
            + case when @counts = 1 then N' sum(t.bill_count) bill_count, sum(t.return_bill_count) return_bill_count,' else N'' end + N'
                sum(t.cost_amount) cost_amount, sum(isnull(t.fact_amount, 0) - t.cost_amount) gross_profit,
                cast(case when isnull(sum(t.fact_amount), 0) = 0 then '''' else cast(cast(sum(isnull(t.fact_amount, 0) - t.cost_amount)
                    * 100 / sum(t.fact_amount) as decimal(18, 2)) as varchar(40)) + ''%'' end as varchar(51)) gross_margin
            into ' + @table + N'
            from ' + @tmp + N' t
            group by ' + @keycols + N'
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql{{end -}}

{{- /* One kind of bill of sales_analyse_body into its work table @tmp: the bills @bills (alias a,
number column @bill_id, kind @bill_type) with their lines @bill_lines (alias b, the price
@price), summed by the keys @keys into the columns @figures (quantity, amount, cost, bills; the
cost with the sign @sign) over the period @dates. The bills are only counted when the result
keeps them (@counts): counting distinct bills sorts every line by its bill's number. With
@bill_keys each bill that passes is written once, numbered, with its keys into the work table
@work, and the lines are summed by that number: the pass over the lines then groups no text, and
the keys are grouped over the bills. */ -}}
{{define "sales_analyse_lines"}}if @bill_keys = 2
            set @sql = N'select * into ' + @work + N'
            from (select a.' + @bill_id + N', dense_rank() over (order by ' + @keys + N'), ' + @keys + N'
                from ' + @bills + N' a with (nolock)
                inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
                where a.Posted = 1 and a.[Type] = ' + @bill_type + @customers + @dates + N') k (bill_id, bill_key, ' + @bill_keycols + N')
            insert into ' + @tmp + N' (' + @keycols + N', ' + @figures + N')
            select ' + @keycols + N', s.line_quantity, s.line_amount, ' + @sign + N'isnull(s.line_cost, 0), 0
            from (select x.bill_key, y.goods_key, sum(b.Quantity) line_quantity, sum(b.Quantity * b.' + @price + N') line_amount,
                    sum(b.Quantity * y.cost_price) line_cost
                from ' + @bill_lines + N'
                inner join ' + @work + N' x on x.bill_id = b.' + @bill_id + N'
                inner join ' + @goods + N' y on y.goods_no = b.Goods_No
                group by x.bill_key, y.goods_key) s
            inner join (select goods_key, min(' + replace(@goods_keycols, N', ', N'), min(') + N') from ' + @goods + N'
                group by goods_key) g (goods_key, ' + @goods_keycols + N') on g.goods_key = s.goods_key
            inner join (select bill_key, min(' + replace(@bill_keycols, N', ', N'), min(') + N') from ' + @work + N'
                group by bill_key) w (bill_key, ' + @bill_keycols + N') on w.bill_key = s.bill_key
            drop table ' + @work
        else if @bill_keys = 1
            set @sql = N'create table ' + @work + N' (bill_no int identity(1, 1) not null, bill_id varchar(50) null, ' + @keydefs + N')
            insert into ' + @work + N' (bill_id, ' + @keycols + N')
            select a.' + @bill_id + N', ' + @keys + N'
            from ' + @bills + N' a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1 and a.[Type] = ' + @bill_type + @where + @dates + N'
            insert into ' + @tmp + N' (' + @keycols + N', ' + @figures + N')
            select ' + @keycols + N', sum(s.line_quantity), sum(s.line_amount), ' + @sign + N'isnull(sum(s.line_cost), 0), count(*)
            from (select x.bill_no, sum(b.Quantity) line_quantity, sum(b.Quantity * b.' + @price + N') line_amount,
                    sum(b.Quantity * p.CostPrice) line_cost
                from ' + @bill_lines + N'
                inner join ' + @work + N' x on x.bill_id = b.' + @bill_id + N'
                left join dbo.vPlan p on b.Goods_No = p.Goods_No
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
                group by x.bill_no) s
            inner join ' + @work + N' w on w.bill_no = s.bill_no
            group by ' + @keycols + N'
            drop table ' + @work
        else
            set @sql = N'insert into ' + @tmp + N' (' + @keycols + N', ' + @figures + N')
            select ' + @keys + N', sum(b.Quantity), sum(b.Quantity * b.' + @price + N'),
                ' + @sign + N'isnull(sum(b.Quantity * p.CostPrice), 0), '
                + case when @counts = 1 then N'count(distinct a.' + @bill_id + N')' else N'0' end + N'
            from ' + @bills + N' a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @bill_lines + N' on a.' + @bill_id + N' = b.' + @bill_id + N'
            left join dbo.vPlan p on b.Goods_No = p.Goods_No
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No' + @joins + N'
            where a.Posted = 1 and a.[Type] = ' + @bill_type + @where + @dates + N'
            group by ' + @keys
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}{{end -}}

{{- /* The bill's keys of the two detail analyses (customer, its name or abbreviation by
@customer_abbrev_as_name, the bill day), after their goods' keys: the goods' keys are given once
per goods and the bill's once per bill, so that the lines are summed by two numbers. */ -}}
{{define "sales_detail_bill_keys"}}set @skeys = N'rtrim(a.Customer_ID), ' + case when @customer_abbrev_as_name = 1 then N'rtrim(c.Abbrev)' else N'rtrim(c.Customer_Na)' end + N', cast(cast(a.Delivery_Date as date) as char(10))'
        set @rkeys = N'rtrim(a.Customer_ID), ' + case when @customer_abbrev_as_name = 1 then N'rtrim(c.Abbrev)' else N'rtrim(c.Customer_Na)' end + N', cast(cast(a.Receipt_Date as date) as char(10))'
        set @bill_keycols = N'customer_id, customer_name, bill_date'
        set @bill_keys = 2{{end -}}

{{- /* The page columns the sales analyses share, after their keys (alias t). */ -}}
{{define "sales_analyse_figures"}}t.sales_quantity, t.sales_amount, t.return_quantity, t.return_amount, t.fact_quantity, t.fact_amount{{end -}}
{{define "sales_analyse_costs"}}t.cost_amount, t.gross_profit, t.gross_margin{{end -}}

{{- /* The variables of sales_analyse_body and of the page, declared by the procedure first. */ -}}
{{define "sales_analyse_declarations"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @keydefs nvarchar(max), @keycols nvarchar(max), @skeys nvarchar(max),
        @rkeys nvarchar(max), @joins nvarchar(max), @order nvarchar(max), @lines nvarchar(100), @wholesale bit, @counts bit,
        @bill_keys tinyint, @work nvarchar(300), @bills nvarchar(100), @bill_id nvarchar(30), @bill_type nvarchar(2),
        @bill_lines nvarchar(150), @price nvarchar(30), @figures nvarchar(200), @sign nvarchar(1), @keys nvarchar(max),
        @customers nvarchar(200), @goods nvarchar(300), @goods_keys nvarchar(max), @goods_keycols nvarchar(max),
        @bill_keycols nvarchar(max){{end -}}

{{- /* The orders by sales that the sales analyses share, as arms of a case over @order_type. */ -}}
{{define "sales_analyse_orders"}}when 'sales_amount_desc' then N'sum(t.sales_amount) desc'
            when 'sales_amount_asc' then N'sum(t.sales_amount)'
            when 'sales_quantity_desc' then N'sum(t.sales_quantity) desc'
            when 'sales_quantity_asc' then N'sum(t.sales_quantity)'{{end -}}

{{- /* The customer-return line table of the ERP generation: the receipt lines on 635, the
settlement lines on every other. */ -}}
{{define "customer_return_lines"}}set @lines = case when @erp_version = '635' then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end{{end -}}

{{- /* The variables of profit_body and of the page, declared by the procedure first. */ -}}
{{define "profit_declarations"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @pwhere nvarchar(max), @keydef nvarchar(max), @key nvarchar(100),
        @skey nvarchar(max), @pkey nvarchar(max), @joins nvarchar(max), @pjoins nvarchar(max), @order nvarchar(max),
        @lines nvarchar(100){{end -}}

{{- /* The profit analyses' work by supplier, brand, customer or salesman: the procedure declares
and sets @keydef (the key column of the work table), @key (its name), @skey (its value on a sale or
return line: bill a, line b, customer c, goods g, plan cost p and what @joins adds), @joins and
@where (their filter terms), and, for the purchase steps, @pkey (its value on a purchase line: bill
a, line b, goods g, supplier s and what @pjoins adds; '' leaves purchases out), @pjoins and
@pwhere; @lines is the return line table. Shut-out goods count nowhere. The profit of a line is
its amount less its quantity at plan cost (none without a cost), taken off for returns. The
procedure then builds the result from the work table @tmp. */ -}}
{{define "profit_body"}}set @sql = N'create table ' + @tmp + N' (' + @keydef + N',
            purch_received_amount numeric(18, 2) null default 0, purch_return_amount numeric(18, 2) null default 0,
            purch_fact_amount numeric(18, 2) null default 0, outbound_amount numeric(18, 2) null default 0,
            return_amount numeric(18, 2) null default 0, fact_sales_amount numeric(18, 2) null default 0,
            profit numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (' + @key + N', outbound_amount, profit)
            select ' + @skey + N', sum(b.Quantity * b.UnitPrice),
                sum(b.Quantity * b.UnitPrice) - sum(b.Quantity * isnull(p.CostPrice, 0))
            from dbo.Delivery a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            left join dbo.vPlan p on b.Goods_No = p.Goods_No' + @joins + N'
            where a.Posted = 1 and a.[Type] = 1 and isnull(g.shutout, 0) = 0
                and {{template "wholesale_customer_term" .}}' + @where + @dates + N'
            group by ' + @skey
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (' + @key + N', return_amount, profit)
            select ' + @skey + N', sum(b.Quantity * b.BalancePrice),
                -(sum(b.Quantity * b.BalancePrice) - sum(b.Quantity * isnull(p.CostPrice, 0)))
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            left join dbo.vPlan p on b.Goods_No = p.Goods_No' + @joins + N'
            where a.Posted = 1 and a.[Type] = 3 and isnull(g.shutout, 0) = 0
                and {{template "wholesale_customer_term" .}}' + @where + @dates + N'
            group by ' + @skey
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        set @sql = N'update ' + @tmp + N' set fact_sales_amount = isnull(outbound_amount, 0) - isnull(return_amount, 0)'
        exec sp_executesql @sql

        if @pkey <> N''
        begin
            set @sql = N'insert into ' + @tmp + N' (' + @key + N', purch_received_amount)
                select ' + @pkey + N', sum(b.Quantity * b.UnitPrice)
                from dbo.PuReceipt a with (nolock)
                inner join dbo.PuReceiptGoods b with (nolock) on a.PuReceiptID = b.PuReceiptID
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No' + @pjoins + N'
                where a.Posted = 1 and a.[Type] = 1 and isnull(g.shutout, 0) = 0' + @pwhere + @dates + N'
                group by ' + @pkey
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
            set @sql = N'insert into ' + @tmp + N' (' + @key + N', purch_return_amount)
                select ' + @pkey + N', sum(b.Quantity * b.UnitPrice)
                from dbo.PuReturn a with (nolock)
                inner join dbo.PuReturnGoods b with (nolock) on a.PuReturnID = b.PuReturnID
                inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No' + @pjoins + N'
                where a.Posted = 1 and isnull(g.shutout, 0) = 0' + @pwhere + @dates + N'
                group by ' + @pkey
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
            set @sql = N'update ' + @tmp + N' set purch_fact_amount = isnull(purch_received_amount, 0) - isnull(purch_return_amount, 0)'
            exec sp_executesql @sql
        end{{end -}}

{{- /* The orders of the profit analyses by a sum, as arms of a case over @order_type: the names
keep the direction the clients have always sent, which reads reversed. */ -}}
{{define "profit_orders"}}when 'fact_sales_amount_asc' then N'sum(t.fact_sales_amount) desc'
            when 'purch_fact_amount_desc' then N'sum(t.purch_fact_amount)'
            when 'profit_desc' then N'sum(t.profit) desc'{{end -}}

{{- /* The page columns of the profit analyses after their keys (alias t), with the two rates
worked out from the row. */ -}}
{{define "profit_page_figures"}}t.purch_received_amount, t.purch_return_amount, t.purch_fact_amount, t.outbound_amount, t.return_amount,
        t.fact_sales_amount, t.profit,
        cast(case when isnull(t.purch_fact_amount, 0) = 0 then 0 else t.profit * 100 / t.purch_fact_amount end as decimal(18, 2)) cost_profit_rate,
        cast(case when isnull(t.fact_sales_amount, 0) = 0 then 0 else t.profit * 100 / t.fact_sales_amount end as decimal(18, 2)) sales_profit_rate{{end -}}

{{- /* The sums of a profit analysis' result row over the grouped work rows t. */ -}}
{{define "profit_sums"}}sum(t.purch_received_amount) purch_received_amount, sum(t.purch_return_amount) purch_return_amount,
                sum(t.purch_fact_amount) purch_fact_amount, sum(t.outbound_amount) outbound_amount,
                sum(t.return_amount) return_amount, sum(t.fact_sales_amount) fact_sales_amount, sum(t.profit) profit{{end -}}

{{- /* The version flag of the procedures that declare @version635: "635" sets it, any other
generation clears it, an empty one leaves the passed value. */ -}}
{{define "version635_from_erp_version"}}if isnull(@erp_version, '') = '635'
        set @version635 = 1
    else if isnull(@erp_version, '') <> ''
        set @version635 = 0{{end -}}

{{- /* The bill lists' work (sale bills and customer returns): the procedure declares the
variables of wholesale_bill_list_declarations and sets @head (the bill table), @lines (its goods
lines), @bill (the bill number column of both), @date (the bill date), @price (the line price of
the amounts) and @type (the bill kind), then calls the block inside its reset. One row per posted
bill of a wholesale customer that the user may see (warehouse and customer rights), in the order
of @order_type. */ -}}
{{define "wholesale_bill_list_body"}}set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key,
                bill_id varchar(100) null, bill_date varchar(100) null, customer_id varchar(100) null,
                customer_name varchar(200) null, customer_group varchar(20) null, quantity int null,
                amount numeric(18, 2) null, cost_amount numeric(18, 2) null, unit_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        set @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
        set @where = N' and {{template "wholesale_customer_term" .}}
            and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid
                and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))
            and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = @userid
                and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        {{- template "list_filter_conditions" .}}
        set @where = replace(@where, N'#bill#', @bill)
        {{template "paged_report_period" "a.#date#"}}
        set @dates = replace(@dates, N'#date#', @date)
        set @order = case @order_type
            when 'amount_desc' then N' order by sum(b.' + @price + N' * b.Quantity) desc'
            when 'amount_asc' then N' order by sum(b.' + @price + N' * b.Quantity)'
            when 'quantity_desc' then N' order by sum(b.Quantity) desc'
            when 'quantity_asc' then N' order by sum(b.Quantity)'
            when 'customer_code_asc' then N' order by rtrim(a.Customer_ID)'
            when 'customer_name_asc' then N' order by rtrim(' + @name + N')'
            when 'bill_code_asc' then N' order by a.' + @bill
            when 'bill_date_asc' then N' order by convert(varchar(10), a.' + @date + N', 120)'
            when 'bill_date_desc' then N' order by convert(varchar(10), a.' + @date + N', 120) desc'
            else N'' end
        set @sql = N'insert into ' + @table + N' (bill_id, bill_date, customer_id, customer_name, customer_group,
                quantity, amount, unit_amount)
            select a.' + @bill + N', convert(varchar(10), a.' + @date + N', 120), rtrim(a.Customer_ID), rtrim(' + @name + N'),
                rtrim(c.[Group]), sum(b.Quantity), sum(b.' + @price + N' * b.Quantity), sum(g.UnitPrice * b.Quantity)
            from ' + @head + N' a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b with (nolock) on a.' + @bill + N' = b.' + @bill + N'
            left join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = ' + cast(@type as nvarchar(10)) + @where + @dates + N'
            group by a.' + @bill + N', convert(varchar(10), a.' + @date + N', 120), rtrim(a.Customer_ID), rtrim(' + @name + N'),
                rtrim(c.[Group])' + @order + N'
            create index idx_bill_id on ' + @table + N' (bill_id)'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}{{end -}}

{{- /* The variables of wholesale_bill_list_body and of the page, declared by the procedure first. */ -}}
{{define "wholesale_bill_list_declarations"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @name nvarchar(100), @head nvarchar(100),
        @lines nvarchar(100), @bill nvarchar(100), @date nvarchar(100), @price nvarchar(100), @type int{{end -}}

{{- /* The page of the bill lists: the row number as rptid and ordidx only, the bill number as id. */ -}}
{{define "wholesale_bill_list_page"}}set @page = N't.id rptid, t.id ordidx, t.customer_group, t.bill_id id, t.bill_id code, t.bill_date,
        t.customer_id, t.customer_id customer_code, t.customer_name, t.quantity, t.amount, t.unit_amount, t.cost_amount,
        case when t.unit_amount is null then null when t.unit_amount = 0 then cast(0 as numeric(18, 2))
            else cast(t.amount / t.unit_amount as numeric(18, 2)) end avg_discount'
    {{template "rpt_table_page" "t"}}{{end -}}

{{- /* The receipt reports (sum per customer, detail per customer and day): one amount column per
pay way, named by the pay way as a quoted identifier. A new run takes the pay ways of DictPayway;
a later page takes those its result table was built with, so a pay way added or renamed since
leaves the run readable. The procedure declares @detail (1: per day) and calls the block as its
whole body; its filters are those of its list (the customer only in the detail). */ -}}
{{define "receipt_report_body"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @name nvarchar(100), @sums nvarchar(max),
        @cols nvarchar(max), @defs nvarchar(max), @q nvarchar(300), @way varchar(100), @i int, @cnt int, @day nvarchar(100),
        @column_id int, @column_name sysname
    declare @ways table (n int identity(1, 1), name varchar(100))
    {{template "paged_report_tables" .}}

    if @reset = 1
        insert into @ways (name)
            select distinct rtrim(Payway) from dbo.DictPayway with (nolock) where rtrim(isnull(Payway, '')) <> ''
    else
    begin
        set @column_id = columnproperty(object_id(@table), 'amount', 'ColumnId')
        while 1 = 1
        begin
            {{template "next_table_column"}}
            if @column_name is null break
            insert into @ways (name) values (@column_name)
        end
    end
    select @cnt = count(*) from @ways
    select @i = 1, @sums = N'', @cols = N'', @defs = N''
    while @i <= @cnt
    begin
        select @way = name from @ways where n = @i
        set @q = N'"' + replace(@way, N'"', N'""') + N'"'
        set @sums = @sums + N', sum(t.' + @q + N') ' + @q
        set @cols = @cols + N', t.' + @q
        set @defs = @defs + N', ' + @q + N' decimal(18, 2) not null default 0'
        set @i = @i + 1
    end
    set @day = case when @detail = 1 then N't.bill_date, ' else N'' end

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (customer_id varchar(100) null, customer_name varchar(100) null, '
            + case when @detail = 1 then N'bill_date varchar(100) null, ' else N'' end
            + N'amount numeric(18, 2) null default 0' + @defs + N')'
        exec sp_executesql @sql
        set @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
        set @where = N''
        {{- template "list_filter_conditions" .}}
        {{template "paged_report_period" "p.Received_Date"}}
        set @i = 1
        while @i <= @cnt
        begin
            select @way = name from @ways where n = @i
            set @q = N'"' + replace(@way, N'"', N'""') + N'"'
            set @sql = N'insert into ' + @tmp + N' (customer_id, customer_name, '
                + case when @detail = 1 then N'bill_date, ' else N'' end + N'amount, ' + @q + N')
                select rtrim(p.Customer_ID), rtrim(' + @name + N'), '
                + case when @detail = 1 then N'convert(varchar(10), p.Received_Date, 120), ' else N'' end
                + N'sum(p.Amount), sum(p.Amount)
                from dbo.Payment p with (nolock)
                inner join dbo.Customer c with (nolock) on c.Customer_ID = p.Customer_ID
                where p.Posted = 1 and p.Payment = @way' + @where + @dates + N'
                group by rtrim(p.Customer_ID), rtrim(' + @name + N')'
                + case when @detail = 1 then N', convert(varchar(10), p.Received_Date, 120)' else N'' end
            exec sp_executesql @sql, N'@way varchar(100), {{template "list_filter_declarations" .}}',
                @way, {{template "list_filter_arguments" .}}
            set @i = @i + 1
        end
        set @order = case
            when @order_type = 'amount_desc' and @detail = 0 then N'sum(t.amount) desc'
            when @order_type = 'bill_date_desc' and @detail = 1 then N't.bill_date desc'
            when @order_type = 'customer_name_asc' then N't.customer_name'
            else N't.customer_id' end
        set @sql = N'select row_number() over (order by ' + @order + N') id, ' + @day + N't.customer_id, t.customer_name,
                sum(t.amount) amount' + @sums + N'
            into ' + @table + N'
            from ' + @tmp + N' t
            group by ' + @day + N't.customer_id, t.customer_name
            order by ' + @order + N'
            create index idx_id on ' + @table + N' (id)
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, ' + @day + N't.customer_id, t.customer_id customer_code, t.customer_name,
        t.amount' + @cols
    {{template "rpt_table_page" "t"}}{{end -}}

{{- /* The best sellers and the unsalable goods: at most 50 goods each, with their sales, returns,
stock of every warehouse, first receipt and last outbound. The procedure declares @unsalable (1:
the goods in stock longest without an outbound, first those never shipped, their days counted from
the goods' Input_Date; 0: the largest net quantity sold) and @module (the permission module of its
show_supplier rule) and calls the block as its whole body. */ -}}
{{define "goods_top50_body"}}declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @lines nvarchar(100), @goods nvarchar(100), @stock nvarchar(100),
        @sizes nvarchar(max), @n int, @k int, @days nvarchar(30), @only nvarchar(max), @show bit
    {{template "paged_report_tables" .}}
    set @days = case when @unsalable = 1 then N'unsalable_days' else N'loaded_days' end
    -- Who may see suppliers is asked on every page.
    set @show = 0
    if exists (select 1 from {{.AppSchemaName}}.v_user where id = @userid and state = 1 and isadmin = 1)
        set @show = 1
    else if exists (select 1 from {{.AppSchemaName}}.ztuser_role ur
            inner join {{.AppSchemaName}}.perm_role r on r.id = ur.role_id and r.state = 1
            inner join {{.AppSchemaName}}.perm_role_detail d on d.role_id = ur.role_id
            where ur.user_id = @userid and d.perm_id = @module and d.rule_id = 'show_supplier')
        set @show = 1

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (goods_id varchar(100) null,
            sales_quantity int null default 0, sales_amount numeric(18, 2) null default 0,
            outbound_quantity int null default 0, outbound_amount numeric(18, 2) null default 0,
            return_quantity int null default 0, return_amount numeric(18, 2) null default 0,
            stock_quantity int null default 0, stock_amount numeric(18, 2) null default 0,
            first_received_date datetime null, last_outbound_date datetime null, ' + @days + N' int null default 0)'
        exec sp_executesql @sql
        set @where = N' and isnull(g.ShutOut, 0) = 0'
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}'
        {{template "customer_return_lines" .}}
        set @goods = N'##' + replace(cast(newid() as varchar(36)), '-', '')

        -- The stock of every goods that passes the goods filter, over every warehouse.
        set @sql = N'create table ' + @goods + N' (Goods_No varchar(100) null)
            insert into ' + @goods + N' (Goods_No) select distinct g.Goods_No from dbo.Goods g with (nolock) where 1 = 1' + @where + N'
            create index idx_goodsid on ' + @goods + N' (Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        {{template "stock_of_goods_list" .}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, stock_quantity, stock_amount)
            select q.goods_id, q.quantity, q.quantity * isnull(g.UnitPrice, 0)
            from (select rtrim(s.Goods_No) goods_id, sum(' + @sizes + N') quantity from ' + @stock + N' s
                group by rtrim(s.Goods_No)) q
            inner join dbo.Goods g with (nolock) on g.Goods_No = q.goods_id'
        exec sp_executesql @sql
        set @only = N''
        if @unsalable = 1
        begin
            set @sql = N'delete from ' + @tmp + N' where isnull(stock_quantity, 0) <= 0
                create index idx_tmp_goods_id on ' + @tmp + N' (goods_id)'
            exec sp_executesql @sql
            set @only = N' and rtrim(b.Goods_No) in (select goods_id from ' + @tmp + N')'
        end

        {{template "goods_sales_rows" .}}
        set @sql = N'update ' + @tmp + N' set sales_quantity = isnull(outbound_quantity, 0) - isnull(return_quantity, 0),
            sales_amount = isnull(outbound_amount, 0) - isnull(return_amount, 0)'
        exec sp_executesql @sql

        -- The first receipt from a supplier and the last outbound of any kind, over all time.
        set @sql = N'update t set first_received_date = f.first_date, last_outbound_date = l.last_date
            from ' + @tmp + N' t
            left join (select rtrim(b.Goods_No) goods_id, min(cast(a.Receipt_Date as date)) first_date
                from dbo.PuReceipt a with (nolock) inner join dbo.PuReceiptGoods b with (nolock) on a.PuReceiptID = b.PuReceiptID
                where a.Posted = 1 and a.[Type] = 1 group by rtrim(b.Goods_No)) f on f.goods_id = t.goods_id
            left join (select rtrim(b.Goods_No) goods_id, max(cast(a.Delivery_Date as date)) last_date
                from dbo.Delivery a with (nolock) inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
                where a.Posted = 1 and a.[Type] in (1, 2) group by rtrim(b.Goods_No)) l on l.goods_id = t.goods_id'
        if @unsalable = 1
            set @sql = @sql + N'
            update t set unsalable_days = isnull(datediff(day, isnull(t.last_outbound_date, g.Input_Date), getdate()), 0)
                from ' + @tmp + N' t left join dbo.Goods g with (nolock) on g.Goods_No = t.goods_id'
        else
            set @sql = @sql + N'
            update ' + @tmp + N' set loaded_days = isnull(datediff(day, first_received_date, getdate()), 0)'
        exec sp_executesql @sql

        set @sql = N'select top 50 row_number() over (order by ' + case when @unsalable = 1
                then N'case when max(t.last_outbound_date) is null then 0 else 1 end, max(t.unsalable_days) desc'
                else N'sum(t.sales_quantity) desc' end + N') id,
                t.goods_id, v.name goods_name, v.avatar_url, v.supplier_id, v.brand_name, v.category_name,
                sum(t.sales_quantity) sales_quantity, sum(t.sales_amount) sales_amount,
                sum(t.outbound_quantity) outbound_quantity, sum(t.outbound_amount) outbound_amount,
                sum(t.return_quantity) return_quantity, sum(t.return_amount) return_amount,
                sum(t.stock_quantity) stock_quantity, sum(t.stock_amount) stock_amount,
                max(t.first_received_date) first_received_date, max(t.last_outbound_date) last_outbound_date,
                max(t.' + @days + N') ' + @days + N'
            into ' + @table + N'
            from ' + @tmp + N' t
            left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_id
            group by t.goods_id, v.name, v.avatar_url, v.supplier_id, v.brand_name, v.category_name
            order by id
            create index idx_id on ' + @table + N' (id)
            create index idx_goodsid on ' + @table + N' (goods_id)
            drop table ' + @tmp + N'
            drop table ' + @goods + N'
            if object_id(''tempdb..' + @stock + N''') is not null drop table ' + @stock
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, t.avatar_url,
        t.brand_name, t.category_name, t.sales_quantity, t.sales_amount, t.outbound_quantity, t.outbound_amount,
        t.return_quantity, t.return_amount, t.stock_quantity, t.stock_amount,
        convert(varchar(10), t.first_received_date, 120) first_received_date,
        convert(varchar(10), t.last_outbound_date, 120) last_outbound_date, t.' + @days + N',
        ' + case when @show = 1 then N'(select top 1 s.Supply_Abv from dbo.Supply s with (nolock) where s.Supply_No = t.supplier_id)'
            else N'''***''' end + N' supplier_name'
    {{template "rpt_table_page" "t"}}{{end -}}

{{- /* The goods' wholesale outbound and customer return rows of the period into the work table @tmp
(goods_id, outbound_quantity and amount, return_quantity and amount): the procedure sets @where (the
goods terms over g), @only (further terms over the line b, or ''), @lines (the return line table)
and @params (the declarations of the statement's parameters, list_filter_declarations: the block
passes list_filter_arguments). */ -}}
{{define "goods_sales_rows"}}{{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, outbound_quantity, outbound_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.Delivery a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1 and {{template "wholesale_customer_term" .}}' + @where + @only + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (goods_id, return_quantity, return_amount)
            select rtrim(b.Goods_No), sum(b.Quantity), sum(b.Quantity * b.BalancePrice)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 3 and {{template "wholesale_customer_term" .}}' + @where + @only + @dates + N'
            group by rtrim(b.Goods_No)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}{{end -}}

{{- /* The stock of every warehouse at @billdate_end of the goods in the goods list @goods (column
Goods_No, filled by the procedure): the ERP procedure writes it into a new global temporary table
@stock, and @sizes becomes the sum of its size columns of one row s (S1..Sn, n the largest size
class of DictSize; '0' without sizes). The procedure declares @stock, @sizes, @n and @k, and drops
@stock when its reset ends. */ -}}
{{define "stock_of_goods_list"}}set @stock = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        {{template "size_count"}}
        set @sizes = N''
        set @k = 1
        while @k <= isnull(@n, 0)
        begin
            set @sizes = @sizes + case when @k > 1 then N' + ' else N'' end + N'isnull(s.S' + cast(@k as nvarchar(10)) + N', 0)'
            set @k = @k + 1
        end
        if @sizes = N'' set @sizes = N'0'
        exec dbo.p_ReCalcStockByWarehouse @Warehouse_No = '', @WarehouseTable = 'Warehouse', @GoodsTable = @goods,
            @DataTable = @stock, @EndDate = @billdate_end{{end -}}
