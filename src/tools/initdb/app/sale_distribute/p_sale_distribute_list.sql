-- The distribution (picking) bill list: on a reset one row per Sorting bill into
-- kxrpt.r<tag> (money, print count, the outbound bill that took it over, its state, one column
-- per pay way), then one page of it.
create procedure {{.AppSchemaName}}.p_sale_distribute_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @only_self bit = 0,
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max)
    declare @custname nvarchar(100), @waycols nvarchar(max), @i int, @n int, @col nvarchar(300),
        @way varchar(100), @has int, @position int
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @custname = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
    set @waycols = N''

    -- Pay ways: every name used on receipts or fee rows; each its own money column.
    declare @ways table (idx int identity(1, 1), way varchar(100), col nvarchar(300))
    insert into @ways (way)
    select w from (
        select ltrim(rtrim(Payment)) w from dbo.Payment with (nolock)
        union
        select ltrim(rtrim(Item)) w from dbo.Charges with (nolock)
    ) x
    where isnull(w, '') <> ''
    order by w
    update @ways set col = N'[' + replace(N'_m_' + way + N'_m_', N']', N']]') + N']'
    select @n = count(*) from @ways

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        -- id is the row number of the requested order; a re-sort renumbers it in place.
        set @sql = N'create table ' + @table + N' (
            id int not null,
            resid varchar(100) null,
            code varchar(100) null,
            state int not null default 0,
            finished bit not null default 0,
            print_times int not null default 0,
            outbound_code varchar(100) null,
            outbound_state int not null default 0,
            order_code varchar(100) null,
            nondebt bit not null default 0,
            quantity int not null default 0,
            amount decimal(18, 2) not null default 0,
            total_amount decimal(18, 2) not null default 0,
            received_money decimal(18, 2) not null default 0,
            change_money decimal(18, 2) not null default 0,
            express_money decimal(18, 2) not null default 0,
            bill_date varchar(50) null,
            audit_time datetime null,
            created_at varchar(50) null,
            warehouse_code varchar(100) null,
            warehouse_name varchar(100) null,
            customer_code varchar(100) null,
            customer_name varchar(100) null,
            salesman_name varchar(100) null,
            state_code varchar(100) null,
            state_text varchar(100) null,
            outbound_mode varchar(100) null,
            cuser_code varchar(100) null,
            cuser_name varchar(100) null,
            remark varchar(500) null'
        set @i = 1
        while @i <= @n
        begin
            select @col = col from @ways where idx = @i
            set @sql = @sql + N', ' + @col + N' decimal(18, 2) null'
            set @i = @i + 1
        end
        set @sql = @sql + N')'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (id, resid, code, state, finished, order_code, quantity, amount,
                bill_date, audit_time, created_at, warehouse_code, warehouse_name, customer_code, customer_name,
                salesman_name, outbound_mode, cuser_code, cuser_name, remark)
            select row_number() over (order by a.Input_Date desc, a.SortingID desc), a.SortingID, a.SortingID,
                isnull(a.Posted, 0), isnull(a.Flag, 0), a.OrderID, isnull(sum(g.Quantity), 0),
                isnull(sum(g.UnitPrice * g.Quantity), 0), convert(varchar(10), a.Sorting_Date, 120), a.PostedDate,
                convert(varchar(10), a.Input_Date, 120), rtrim(a.Warehouse_No), max(w.Warehouse_Na),
                rtrim(a.Customer_ID), max(' + @custname + N'), rtrim(a.Saleman), isnull(a.[Type], ''''),
                rtrim(a.Operator), max(u.UserName), left(a.Remark, 500)
            from dbo.Sorting a with (nolock)
            left join dbo.SortingGoods g with (nolock) on g.SortingID = a.SortingID
            left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            left join dbo.[Right] u with (nolock) on u.UserNo = a.Operator
            where 1 = 1'
        if @only_self = 1
            set @sql = @sql + N' and a.Operator = @userid'
        -- The filters the request gave, each as a term of the query.
        {{- template "list_filter_conditions" .}}

        if @for = 'sale_outbound'
        begin
            -- Picking for an outbound bill: audited, open bills no outbound bill has taken over
            -- (the outbound bill being edited does not count).
            set @sql = @sql + N' and a.Posted = 1 and a.Flag = 0 and not exists (select 1 from dbo.Delivery d
                with (nolock) where d.SortingID = a.SortingID
                and (isnull(@exclude_sale_outbound_id, '''') = '''' or d.DeliveryID <> @exclude_sale_outbound_id))'
        end
        else
        begin
            select @position = position from {{.AppSchemaName}}.ztuser where id = @userid
            if @position = 1
                set @sql = @sql + N' and a.Operator = @userid'
            else if @position = 2
                set @sql = @sql + N' and (a.Operator = @userid or a.Operator in (select id from
                    {{.AppSchemaName}}.ztuser where superior_id = @userid))'
        end

        if exists (select 1 from {{.AppSchemaName}}.option_setting
                   where id = 'sale_distribute_check_warehouse' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid
                and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))'
        if exists (select 1 from {{.AppSchemaName}}.option_setting
                   where id = 'sale_distribute_check_customer' and content = '1')
            set @sql = @sql + N' and exists (select 1 from dbo.RightCust rc where rc.UserNo = @userid
                and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N''全部''))'

        set @sql = @sql + N' group by a.SortingID, a.Posted, a.Flag, a.OrderID, a.Sorting_Date, a.PostedDate,
            a.Input_Date, a.Warehouse_No, a.Customer_ID, a.Saleman, a.[Type], a.Operator, a.Remark'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index ix_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @sql = N'update t set
                received_money = {{.AppSchemaName}}.f_get_sale_distribute_received_money(t.resid),
                change_money = {{.AppSchemaName}}.f_get_sale_distribute_change_money(t.resid),
                express_money = {{.AppSchemaName}}.f_get_sale_distribute_express_money(t.resid)
            from ' + @table + N' t'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set total_amount = amount + express_money - change_money'
        exec sp_executesql @sql
        set @sql = N'update t set print_times = isnull(p.Quantity, 0) from ' + @table + N' t
            inner join dbo.BillPrint p with (nolock) on p.BillNo = t.resid and p.BillType = ''{{.PrintBillType}}'''
        exec sp_executesql @sql
        set @sql = N'update t set outbound_code = d.DeliveryID, outbound_state = isnull(d.Posted, 0) from '
            + @table + N' t inner join dbo.Delivery d with (nolock) on d.SortingID = t.resid'
        exec sp_executesql @sql
        -- Settled against the goods amount: the express fee is not part of the debt here.
        set @sql = N'update ' + @table + N' set nondebt = 1 where received_money + change_money >= amount'
        exec sp_executesql @sql

        -- The state rule: the first matching row of the table wins.
        set @sql = N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿''
                where state_code is null and state <> 1;
            update ' + @table + N' set state_code = ''canceled'', state_text = N''已作废''
                where state_code is null and finished = 1 and outbound_code is null;
            update ' + @table + N' set state_code = ''finished'', state_text = N''已终结''
                where state_code is null and finished = 1 and outbound_code is not null and outbound_state = 1;
            update ' + @table + N' set state_code = ''unprinted'', state_text = N''未打印''
                where state_code is null and finished = 0 and print_times <= 0;
            update ' + @table + N' set state_code = ''distributing'', state_text = N''配货中''
                where state_code is null and finished = 0 and outbound_state <> 1;
            update ' + @table + N' set state_code = ''debt_printed'', state_text = N''欠款已打印''
                where state_code is null and print_times > 0 and nondebt <> 1;
            update ' + @table + N' set state_code = ''debt_unprinted'', state_text = N''欠款未打印''
                where state_code is null and print_times <= 0 and nondebt <> 1'
        exec sp_executesql @sql

        -- Pay way money: the posted receipts of the way and the posted fee rows of that item.
        set @i = 1
        while @i <= @n
        begin
            select @col = col, @way = way from @ways where idx = @i
            set @sql = N'update t set ' + @col + N' = (select sum(p.Amount) from dbo.Payment p with (nolock)
                    where p.SortingID = t.resid and p.Posted = 1 and ltrim(rtrim(p.Payment)) = @way)
                from ' + @table + N' t;
                update t set ' + @col + N' = isnull(t.' + @col + N', 0) + (select sum(f.Amount) from dbo.Charges f
                    with (nolock) where f.SortingID = t.resid and f.Posted = 1 and ltrim(rtrim(f.Item)) = @way)
                from ' + @table + N' t
                where exists (select 1 from dbo.Charges f with (nolock)
                    where f.SortingID = t.resid and f.Posted = 1 and ltrim(rtrim(f.Item)) = @way)'
            exec sp_executesql @sql, N'@way varchar(100)', @way
            set @i = @i + 1
        end

        if isnull(@orderby, '') <> ''
        begin
            set @sql = N'update a set id = o.rn from ' + @table + N' a inner join (select a.resid,
                row_number() over (order by ' + @orderby + N', a.id) rn from ' + @table + N' a) o
                on o.resid = a.resid'
            exec sp_executesql @sql
        end
        set @sql = N'create index ix_id on ' + @table + N' (id)'
        exec sp_executesql @sql

        -- Pay way columns without any money are dropped, so that pages stay narrow.
        set @i = 1
        while @i <= @n
        begin
            select @col = col from @ways where idx = @i
            set @sql = N'update ' + @table + N' set ' + @col + N' = 0 where ' + @col + N' is null'
            exec sp_executesql @sql
            set @has = 0
            set @sql = N'select @has = count(*) from ' + @table + N' where ' + @col + N' <> 0'
            exec sp_executesql @sql, N'@has int output', @has output
            if @has = 0
            begin
                set @sql = N'alter table ' + @table + N' drop column ' + @col
                exec sp_executesql @sql
            end
            set @i = @i + 1
        end
    end

    -- The pay way columns the report table still holds, on every page.
    set @i = 1
    while @i <= @n
    begin
        select @col = col, @way = way from @ways where idx = @i
        -- columnproperty: its cost does not grow with the tables of the database, and it sees a
        -- table made in the open transaction on every engine.
        if columnproperty(object_id(@table), N'_m_' + @way + N'_m_', 'ColumnId') is not null
            set @waycols = @waycols + N', t.' + @col
        set @i = @i + 1
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, t.finished,
            t.order_code, t.warehouse_code, t.warehouse_name, t.customer_code, t.customer_name, t.salesman_name,
            t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, t.received_money, t.change_money,
            t.nondebt, t.express_money, t.total_amount, t.state_code, t.state_text, t.print_times,
            t.outbound_code, t.outbound_state, t.outbound_mode, t.cuser_code, t.cuser_name, t.remark'
        + @waycols
    {{template "rpt_table_page" "t"}}
end
