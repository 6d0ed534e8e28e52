create procedure {{.AppSchemaName}}.p_sale_inbound_return_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The customer return list: one report row per return receipt (PuReceipt of Type 3) in
    -- kxrpt.r<tag> on a reset, then one page of it. Quantities and amounts come from the lines the
    -- ERP generation keeps (PuReceiptGoods on 635, the staging PuReceiptSSGoods otherwise).
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @lines nvarchar(100),
        @col nvarchar(300), @payname varchar(100), @paycols nvarchar(max), @position int, @i int, @n int,
        @params nvarchar(max), @column_list nvarchar(max), @column_prefix nvarchar(10), @column_like nvarchar(100),
        @column_id int, @column_name sysname
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end
    set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end

    -- Pay ways and fee items over the whole ERP, each a column of its own.
    create table #payways (ordno int identity(1, 1), name varchar(100))
    insert into #payways (name)
    select name from ({{template "payway_names" .}}) x order by name
    select @n = count(*) from #payways

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), manual_code varchar(100), state int not null default 0, '
            + N'finished bit not null default 0, print_times int not null default 0, '
            + N'nondebt bit not null default 0, quantity int not null default 0, '
            + N'amount decimal(18, 2) not null default 0, total_amount decimal(18, 2) not null default 0, '
            + N'paid_money decimal(18, 2) not null default 0, change_money decimal(18, 2) not null default 0, '
            + N'express_money decimal(18, 2) not null default 0, bill_date varchar(50), audit_time datetime, '
            + N'created_at varchar(50), warehouse_code varchar(100), warehouse_name varchar(100), '
            + N'customer_code varchar(100), customer_name varchar(100), salesman_name varchar(100), '
            + N'state_code varchar(100), state_text varchar(100), outbound_mode varchar(100), '
            + N'return_code varchar(100), cuser_code varchar(100), cuser_name varchar(100), remark varchar(500)'
        set @i = 1
        while @i <= @n
        begin
            select @payname = name from #payways where ordno = @i
            set @sql = @sql + N', ' + quotename(N'_m_' + @payname + N'_m_', N'"') + N' decimal(18, 2) null'
            set @i = @i + 1
        end
        set @sql = @sql + N')'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid, code, manual_code, state, bill_date, audit_time, '
            + N'created_at, warehouse_code, warehouse_name, customer_code, customer_name, salesman_name, '
            + N'outbound_mode, return_code, cuser_code, cuser_name, remark, quantity, amount, '
            + N'paid_money, change_money, express_money) '
            + N'select a.PureceiptID, a.PureceiptID, a.Manual_ID, isnull(cast(a.Posted as int), 0), '
            + N'convert(varchar(10), a.Receipt_Date, 120), a.PostedDate, convert(varchar(10), a.Input_Date, 120), '
            + N'rtrim(a.Warehouse_No), w.Warehouse_Na, rtrim(a.Customer_ID), '
            + N'case when @customer_abbrev_as_name = 1 then c.abbrev else c.Customer_Na end, '
            + N'rtrim(a.Saleman), isnull(a.PriceType, ''''), a.DealereturnID, rtrim(a.Operator), r.UserName, '
            + N'left(a.Remark, 500), isnull(g.quantity, 0), isnull(g.amount, 0), '
            + N'{{.AppSchemaName}}.f_get_sale_inbound_return_paid_money(a.PureceiptID), '
            + N'{{.AppSchemaName}}.f_get_sale_inbound_return_change_money(a.PureceiptID), '
            + N'{{.AppSchemaName}}.f_get_sale_inbound_return_express_money(a.PureceiptID) '
            + N'from dbo.Pureceipt a with (nolock) '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'left join dbo.[Right] r with (nolock) on r.UserNo = a.Operator '
            + case when isnull(@goods_id, '') = '' then N'left' else N'inner' end
            + N' join (select PureceiptID, sum(isnull(Quantity, 0)) quantity, '
            + N'sum(isnull(BalancePrice, 0) * isnull(Quantity, 0)) amount from ' + @lines + N' with (nolock) '
            + case when isnull(@goods_id, '') = '' then N'' else N'where Goods_No = @goods_id ' end
            + N'group by PureceiptID) g on g.PureceiptID = a.PureceiptID '
            + N'where a.[Type] = 3'
        -- The filters the request gave, each as a term of the query.
        {{- template "list_filter_conditions" .}}
        if @position = 1
            set @sql = @sql + N' and a.Operator = @userid'
        else if @position = 2
            set @sql = @sql + N' and (a.Operator = @userid or a.Operator in (select id from '
                + N'{{.AppSchemaName}}.ztuser where superior_id = @userid))'
        if exists (select 1 from {{.AppSchemaName}}.option_setting
                   where id = 'sale_inbound_return_check_warehouse' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid '
                + N'and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        if exists (select 1 from {{.AppSchemaName}}.option_setting
                   where id = 'sale_inbound_return_check_customer' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid '
                + N'and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        set @sql = @sql + N' order by a.Input_Date desc, a.PureceiptID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @customer_abbrev_as_name

        set @sql = N'create index ix_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set total_amount = amount + express_money - change_money'
        exec sp_executesql @sql
        set @sql = N'update a set a.print_times = isnull(p.Quantity, 0) from ' + @table
            + N' a inner join dbo.BillPrint p on p.BillNo = a.resid and p.BillType = ''WReturn'''
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set nondebt = case when paid_money + change_money >= amount then 1 else 0 end'
        exec sp_executesql @sql

        set @sql = N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' where state <> 1; '
            + N'update ' + @table + N' set state_code = ''unprinted'', state_text = N''未打印'' '
            + N'where state_code is null and print_times = 0; '
            + N'update ' + @table + N' set state_code = ''debt_printed'', state_text = N''欠款已打印'' '
            + N'where state_code is null and print_times > 0 and nondebt <> 1'
        exec sp_executesql @sql

        -- A pay way's column sums the bill's posted receipts and posted fee rows of that name.
        set @i = 1
        while @i <= @n
        begin
            select @payname = name from #payways where ordno = @i
            set @col = quotename(N'_m_' + @payname + N'_m_', N'"')
            set @sql = N'update a set a.' + @col + N' = p.amount from ' + @table + N' a inner join '
                + N'(select PureceiptID, sum(Amount) amount from dbo.Payment with (nolock) where Posted = 1 '
                + N'and ltrim(rtrim(Payment)) = @payname group by PureceiptID) p on p.PureceiptID = a.resid; '
                + N'update a set a.' + @col + N' = isnull(a.' + @col + N', 0) + p.amount from ' + @table + N' a inner join '
                + N'(select PureceiptID, sum(Amount) amount from dbo.Charges with (nolock) where Posted = 1 '
                + N'and ltrim(rtrim(Item)) = @payname group by PureceiptID) p on p.PureceiptID = a.resid'
            exec sp_executesql @sql, N'@payname varchar(100)', @payname
            set @i = @i + 1
        end

        if isnull(@orderby, '') <> ''
        begin
            -- The rows are numbered again in the requested order; the old table gives way.
            declare @sorted nvarchar(300), @sortedname nvarchar(200)
            set @sortedname = N'r' + @rpttag + N'_s'
            set @sorted = N'{{.RptSchemaName}}.' + quotename(@sortedname)
            {{template "drop_table_when_present" "@sorted"}}
            select @column_list = N'', @column_prefix = N', a.', @column_like = N'%'
            {{template "append_column_names"}}
            set @page = @column_list
            set @sql = N'select cast(row_number() over (order by ' + @orderby + N', a.id) as int) as id' + @page
                + N' into ' + @sorted + N' from ' + @table + N' a; drop table ' + @table
            exec sp_executesql @sql
            set @sql = N'exec sp_rename ''{{.RptSchemaName}}.' + replace(@sortedname, N'''', N'''''') + N''', '''
                + replace(N'r' + @rpttag, N'''', N'''''') + N''''
            exec sp_executesql @sql
            set @sql = N'create index ix_id on ' + @table + N' (id); create index ix_resid_s on ' + @table + N' (resid)'
            exec sp_executesql @sql
        end

        -- Pay-way columns without any amount are dropped so that the pages stay narrow.
        set @i = 1
        while @i <= @n
        begin
            select @payname = name from #payways where ordno = @i
            set @col = quotename(N'_m_' + @payname + N'_m_', N'"')
            set @sql = N'update ' + @table + N' set ' + @col + N' = 0 where ' + @col + N' is null; '
                + N'if not exists (select 1 from ' + @table + N' where ' + @col + N' <> 0) '
                + N'alter table ' + @table + N' drop column ' + @col
            exec sp_executesql @sql
            set @i = @i + 1
        end
    end

    -- The pay-way columns the report table still holds, on every page.
    select @column_list = N'', @column_prefix = N', t.', @column_like = N'[_]m[_]%[_]m[_]'
    {{template "append_column_names"}}
    set @paycols = @column_list

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.manual_code, '
        + N't.state, t.finished, t.warehouse_code, t.warehouse_name, t.customer_code, t.customer_name, '
        + N't.salesman_name, t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, t.paid_money, '
        + N't.change_money, t.nondebt, t.express_money, t.total_amount, t.return_code, t.state_code, '
        + N't.state_text, t.print_times, t.outbound_mode, t.cuser_code, t.cuser_name, t.remark' + @paycols
    {{template "rpt_table_page" "t"}}
end
