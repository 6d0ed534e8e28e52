create procedure {{.AppSchemaName}}.p_sale_outbound_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The sale outbound bills (Delivery of Type 1 and 2) into kxrpt.r<tag> on a reset, one row per
    -- bill, and one page of that table on every call.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @paylist nvarchar(max),
        @name nvarchar(200), @col nvarchar(300), @i int, @n int, @position int,
        @check_warehouse varchar(10), @check_customer varchar(10), @customer_name nvarchar(100), @params nvarchar(max),
        @column_id int, @column_name sysname, @column_list nvarchar(max), @column_like nvarchar(100),
        @column_prefix nvarchar(10)
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    if @erp_version = '635' set @version635 = 1
    set @customer_name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end

    -- Every pay way used on a receipt or a fee row gets a column of its own.
    create table #payway (id int identity(1, 1), name nvarchar(200))
    insert into #payway (name)
    select name from ({{template "payway_names" .}}) t order by name

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), manual_code varchar(100), state int not null default 0, '
            + N'recv_state int not null default 0, recv_state_text varchar(100) default N''未收款'', '
            + N'finished bit not null default 0, print_times int not null default 0, distribute_code varchar(100), '
            + N'nondebt bit not null default 0, quantity int not null default 0, '
            + N'amount decimal(18, 2) not null default 0, total_amount decimal(18, 2) not null default 0, '
            + N'received_money decimal(18, 2) not null default 0, change_money decimal(18, 2) not null default 0, '
            + N'express_money decimal(18, 2) not null default 0, bill_date varchar(50), audit_time datetime, '
            + N'created_at varchar(50), warehouse_code varchar(100), warehouse_name varchar(100), '
            + N'customer_code varchar(100), customer_name varchar(100), salesman_name varchar(100), '
            + N'state_code varchar(100), state_text varchar(100), outbound_mode varchar(100), '
            + N'cuser_code varchar(100), cuser_name varchar(100), remark varchar(500)'
        set @i = 1
        select @n = count(*) from #payway
        while @i <= @n
        begin
            select @name = name from #payway where id = @i
            set @sql = @sql + N', "' + replace(N'_m_' + @name + N'_m_', N'"', N'""') + N'" decimal(18, 2) null'
            set @i = @i + 1
        end
        set @sql = @sql + N')'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid
        select @check_warehouse = rtrim(cast(content as varchar(10))) from {{.AppSchemaName}}.option_setting
        where id = 'sale_outbound_check_warehouse'
        select @check_customer = rtrim(cast(content as varchar(10))) from {{.AppSchemaName}}.option_setting
        where id = 'sale_outbound_check_customer'

        set @sql = N'insert into ' + @table + N' (resid, code, manual_code, state, bill_date, audit_time, created_at, '
            + N'warehouse_code, warehouse_name, customer_code, customer_name, salesman_name, quantity, amount, '
            + N'received_money, change_money, express_money, distribute_code, outbound_mode, remark, cuser_code, cuser_name) '
            + N'select a.DeliveryID, a.DeliveryID, a.Manual_ID, isnull(cast(a.Posted as int), 0), '
            + N'convert(varchar(10), a.Delivery_Date, 120), a.PostedDate, convert(varchar(10), a.Input_Date, 120), '
            + N'rtrim(a.Warehouse_No), w.Warehouse_Na, rtrim(a.Customer_ID), ' + @customer_name + N', rtrim(a.Saleman), '
            + N'isnull(sum(g.Quantity), 0), isnull(sum(g.UnitPrice * g.Quantity), 0), '
            + N'{{.AppSchemaName}}.f_get_sale_outbound_received_money(a.DeliveryID), '
            + N'{{.AppSchemaName}}.f_get_sale_outbound_change_money(a.DeliveryID), '
            + N'{{.AppSchemaName}}.f_get_sale_outbound_express_money(a.DeliveryID), '
            + N'rtrim(a.SortingID), isnull(a.Mode, ''''), left(a.Remark, 500), rtrim(a.Operator), r.UserName '
            + N'from dbo.Delivery a with (nolock) '
            + N'left join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = a.DeliveryID '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'left join dbo.[Right] r with (nolock) on r.UserNo = a.Operator '
            + N'where a.[Type] in (1, 2)'
        -- The filters the request gave, each as a term of the query.
        {{- template "list_filter_conditions" .}}
        if @for = 'shop_receive'
            set @sql = @sql + N' and a.Posted = 1 and not exists (select 1 from dbo.ShopTin t with (nolock)'
                + N' where t.DeliveryID = a.DeliveryID and (@exclude_shop_receive_id = '''' or t.ShopTinID <> @exclude_shop_receive_id))'
        else if @position = 1
            set @sql = @sql + N' and a.Operator = @userid'
        else if @position = 2
            set @sql = @sql + N' and (a.Operator = @userid or a.Operator in (select u.id from {{.AppSchemaName}}.ztuser u where u.superior_id = @userid))'
        if @check_warehouse = '1'
            set @sql = @sql + N' and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid'
                + N' and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        if @check_customer = '1'
            set @sql = @sql + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid'
                + N' and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'
        set @sql = @sql + N' group by a.DeliveryID, a.Manual_ID, a.Posted, a.Delivery_Date, a.PostedDate, a.Input_Date,'
            + N' a.Warehouse_No, w.Warehouse_Na, a.Customer_ID, ' + @customer_name + N', a.Saleman, a.SortingID, a.Mode,'
            + N' a.Remark, a.Operator, r.UserName order by a.Input_Date desc, a.DeliveryID desc'
        set @params = N'{{template "list_filter_declarations" .}}, @userid varchar(100)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @userid

        set @sql = N'create index ix_resid on ' + @table + N' (resid); create index ix_created_at on ' + @table
            + N' (created_at); create index ix_code on ' + @table + N' (code); create index ix_recv_state on '
            + @table + N' (recv_state)'
        exec sp_executesql @sql

        set @sql = N'update a set total_amount = amount + express_money - change_money, '
            + N'print_times = isnull((select sum(p.Quantity) from dbo.BillPrint p where p.BillNo = a.resid'
            + N' and p.BillType = ''{{.PrintBillType}}''), 0) from ' + @table + N' a; '
            -- The express fee counts in neither receipt test.
            + N'update ' + @table + N' set nondebt = 1, recv_state = 3, recv_state_text = N''已全部收款'''
            + N' where state = 1 and received_money + change_money >= amount; '
            + N'update ' + @table + N' set recv_state = 2, recv_state_text = N''已部分收款'''
            + N' where state = 1 and received_money + change_money > 0 and received_money + change_money < amount; '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' where state <> 1; '
            + N'update ' + @table + N' set state_code = ''unprinted'', state_text = N''未打印'''
            + N' where state = 1 and print_times <= 0; '
            + N'update ' + @table + N' set state_code = ''debt_printed'', state_text = N''欠款已打印'''
            + N' where state = 1 and print_times > 0 and nondebt <> 1'
        exec sp_executesql @sql

        -- A pay way's column holds what the bill received under that name on receipts and on fee
        -- rows together.
        set @i = 1
        while @i <= @n
        begin
            select @name = name from #payway where id = @i
            set @col = N'"' + replace(N'_m_' + @name + N'_m_', N'"', N'""') + N'"'
            set @sql = N'update a set ' + @col + N' = m.amount from ' + @table + N' a inner join ('
                + N'select bill, sum(amount) amount from ('
                + N'select DeliveryID bill, Amount amount from dbo.Payment with (nolock) where Posted = 1 and ltrim(rtrim(Payment)) = @name '
                + N'union all select DeliveryID bill, Amount amount from dbo.Charges with (nolock) where Posted = 1 and ltrim(rtrim(Item)) = @name'
                + N') x group by bill) m on m.bill = a.resid'
            exec sp_executesql @sql, N'@name nvarchar(200)', @name
            set @i = @i + 1
        end

        if @recv_state = 0 set @sql = N'delete from ' + @table + N' where recv_state <> 0'
        else if @recv_state = 1 set @sql = N'delete from ' + @table + N' where recv_state = 0'
        else if @recv_state = 2 set @sql = N'delete from ' + @table + N' where recv_state <> 2'
        else if @recv_state = 3 set @sql = N'delete from ' + @table + N' where recv_state <> 3'
        else set @sql = N''
        if @sql <> N''
        begin
            exec sp_executesql @sql
            -- Renumbered below, so that the row numbers stay gapless.
            if isnull(@orderby, '') = '' set @orderby = 'a.created_at desc, a.code desc'
        end

        if isnull(@orderby, '') <> ''
        begin
            declare @cols nvarchar(max)
            select @column_list = N'', @column_like = N'%', @column_prefix = N', '
            {{template "append_column_names"}}
            set @cols = stuff(@column_list, 1, 2, N'')
            set @sql = N'select row_number() over (order by ' + @orderby + N') rn, ' + @cols + N' into #sorted from '
                + @table + N' a; delete from ' + @table + N'; set identity_insert ' + @table + N' on; insert into '
                + @table + N' (id, ' + @cols + N') select rn, ' + @cols + N' from #sorted; set identity_insert '
                + @table + N' off; drop table #sorted'
            exec sp_executesql @sql
        end

        -- Pay way columns without any amount are dropped, the others hold 0 for no amount.
        set @i = 1
        while @i <= @n
        begin
            select @name = name from #payway where id = @i
            set @col = N'"' + replace(N'_m_' + @name + N'_m_', N'"', N'""') + N'"'
            set @sql = N'update ' + @table + N' set ' + @col + N' = 0 where ' + @col + N' is null; '
                + N'if not exists (select 1 from ' + @table + N' where ' + @col + N' <> 0) alter table ' + @table
                + N' drop column ' + @col
            exec sp_executesql @sql
            set @i = @i + 1
        end
    end

    -- The pay way columns come from the table itself, so every page carries them.
    select @column_list = N'', @column_like = N'[_]m[_]%[_]m[_]', @column_prefix = N', t.'
    {{template "append_column_names"}}
    set @paylist = @column_list

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.manual_code, t.state, '
        + N't.finished, t.recv_state, t.recv_state_text, t.warehouse_code, t.warehouse_name, t.customer_code, '
        + N't.customer_name, t.salesman_name, t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, '
        + N't.received_money, t.change_money, t.nondebt, t.express_money, t.total_amount, t.state_code, t.state_text, '
        + N't.print_times, t.distribute_code, t.outbound_mode, t.cuser_code, t.cuser_name, t.remark' + @paylist
    {{template "rpt_table_page" "t"}}
end
