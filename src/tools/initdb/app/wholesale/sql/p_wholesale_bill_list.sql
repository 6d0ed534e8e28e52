create procedure {{.AppSchemaName}}.p_wholesale_bill_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @order_type varchar(250) = '',
    @version635 bit = 0,
    {{template "wholesale_kind_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The wholesale bills of the chosen kinds in one report kxrpt.r<tag>: sale outbound,
    -- distribution, customer return, receipt and receivable fee bills with a common set of
    -- columns and one amount column per pay way in use. Returns and fees are stored with their
    -- money negated, so that sums over the report net them off; the page shows them positive.
    set nocount on

    declare @table nvarchar(300), @collect nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @params nvarchar(max), @position int, @name_col nvarchar(50), @filter nvarchar(max),
        @kind nvarchar(max), @payway nvarchar(100), @col nvarchar(300), @paycols nvarchar(max),
        @return_goods nvarchar(50), @has_value int, @column_id int, @column_name sysname

    {{template "rpttag_check" .}}
    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @collect = N'{{.RptSchemaName}}.' + quotename(N'rr' + @rpttag + N'_tmp')
    set @name_col = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
    set @return_goods = case when @version635 = 1 then N'PuReceiptGoods' else N'PuReceiptSSGoods' end

    if @reset = 1
    begin
        declare @payways table (name nvarchar(100) not null primary key)
        insert into @payways (name)
        select distinct name from ({{template "payway_names" .}}) a

        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@collect"}}
        set @offset = 0

        set @sql = N'create table ' + @collect + N' (
            bill_type varchar(100) null,
            bill_type_name varchar(100) null,
            bill_id varchar(100) not null primary key,
            state int not null default 0,
            finished bit not null default 0,
            print_times int not null default 0,
            nondebt bit not null default 0,
            bill_date varchar(100) null,
            created_at varchar(50) null,
            audit_time datetime null,
            quantity int null,
            amount numeric(18,2) null,
            received_money decimal(18,2) not null default 0,
            change_money decimal(18,2) not null default 0,
            express_money decimal(18,2) not null default 0,
            state_code varchar(100) null,
            state_text varchar(100) null,
            customer_code varchar(100) null,
            customer_name varchar(200) null,
            warehouse_code varchar(100) null,
            warehouse_name varchar(200) null,
            salesman_code varchar(100) null,
            salesman_name varchar(200) null,
            remark varchar(300) null'
        -- One amount column per pay way (a loop: a variable concatenated over rows keeps only one on
        -- some servers).
        declare column_cursor cursor local fast_forward for select name from @payways
        open column_cursor
        fetch next from column_cursor into @payway
        while @@fetch_status = 0
        begin
            set @sql = @sql + N', ' + quotename(N'_m_' + @payway + N'_m_') + N' decimal(18,2) null'
            fetch next from column_cursor into @payway
        end
        close column_cursor
        deallocate column_cursor
        set @sql = @sql + N')'
        exec sp_executesql @sql

        select @position = [position] from {{.AppSchemaName}}.ztuser where id = @userid

        -- The conditions every kind shares. {id} is the bill number column, {date} the bill date
        -- column, {wh} the warehouse condition (kinds without a warehouse leave it out).
        set @filter = N''
        if isnull(@keywords, '') <> ''
            set @filter = @filter + N' and ({id} like ''%'' + @keywords + ''%''{whkw}
                or a.Customer_ID like ''%'' + @keywords + ''%'' or isnull(c.Abbrev, '''') like ''%'' + @keywords + ''%''
                or isnull(c.Customer_Na, '''') like ''%'' + @keywords + ''%'')'
        if isnull(@bill_code, '') <> ''
            set @filter = @filter + N' and {id} like ''%'' + @bill_code + ''%'''
        if isnull(@warehouse_id, '') <> ''
            set @filter = @filter + N'{wh}'
        if isnull(@customer_id, '') <> ''
            set @filter = @filter + N' and a.Customer_ID = @customer_id'
        if isnull(@salesman_id, '') <> ''
            set @filter = @filter + N' and a.Saleman = @salesman_id'
        if isnull(@billdate_begin, '') <> ''
            set @filter = @filter + N' and {date} >= convert(datetime, left(@billdate_begin, 10), 120)'
        if isnull(@billdate_end, '') <> ''
            set @filter = @filter + N' and {date} < dateadd(day, 1, convert(datetime, left(@billdate_end, 10), 120))'
        if @position = 1
            set @filter = @filter + N' and a.Operator = @userid'
        else if @position = 2
            set @filter = @filter + N' and (a.Operator = @userid or a.Operator in
                (select u.id from {{.AppSchemaName}}.ztuser u where u.superior_id = @userid))'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @tied_sale bit, @tied_return bit'
        declare @tied_sale bit, @tied_return bit
        set @tied_sale = case when @_bt_sale_outbound = 1 and @_bt_sale_distribute = 1 then 1 else 0 end
        set @tied_return = @_bt_sale_inbound_return

        -- Goods bills: one row per header, sums over its lines (none: null quantity and amount).
        set @kind = N'insert into ' + @collect + N' (bill_type, bill_type_name, bill_id, state, finished,
                bill_date, created_at, audit_time, quantity, amount, customer_code, customer_name,
                warehouse_code, warehouse_name, salesman_code, salesman_name, remark)
            select {type}, {type_name}, a.{id_col}, isnull(a.Posted, 0), isnull(a.Posted, 0),
                convert(varchar(10), {date}, 120), convert(varchar(10), a.Input_Date, 120), a.PostedDate,
                sum(b.Quantity), sum(b.{price} * b.Quantity), rtrim(a.Customer_ID), max(' + @name_col + N'),
                rtrim(a.Warehouse_No), max(w.Warehouse_Na), a.Saleman, a.Saleman, left(a.Remark, 300)
            from dbo.{header} a with (nolock)
            left join dbo.{goods} b {goods_hint} on b.{id_col} = a.{id_col}
            left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where 1 = 1 {kind_cond}' + @filter + N'
            group by a.{id_col}, a.Posted, {date}, a.Input_Date, a.PostedDate, a.Customer_ID, a.Warehouse_No,
                a.Saleman, a.Remark;
            update t set
                received_money = {sign}isnull((select sum(p.Amount) from dbo.Payment p with (nolock)
                    where p.{id_col} = t.bill_id and p.Posted = 1), 0),
                change_money = -isnull((select sum(f.Amount) from dbo.Charges f with (nolock)
                    where f.{id_col} = t.bill_id and f.Posted = 1 and f.Item = N''抹零''), 0),
                express_money = isnull((select sum(f.Amount) from dbo.Charges f with (nolock)
                    where f.{id_col} = t.bill_id and f.Posted = 1 and f.Item = N''快递费''), 0),
                print_times = isnull((select max(bp.Quantity) from dbo.BillPrint bp with (nolock)
                    where bp.BillNo = t.bill_id and bp.BillType = {print_type}), 0)
            from ' + @collect + N' t where t.bill_type = {type};
            update ' + @collect + N' set
                nondebt = case when received_money + change_money >= isnull(amount, 0) then 1 else 0 end,
                state_code = case when state = 1 then ''finished'' else ''draft'' end,
                state_text = case when state = 1 then N''已终结'' else N''草稿'' end
            where bill_type = {type};'

        if @_bt_sale_outbound = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{type}', N'''sale_outbound'''), N'{type_name}', N'N''销售出库'''), N'{id_col}', N'DeliveryID'),
                N'{header}', N'Delivery'), N'{goods}', N'DeliveryGoods'), N'{goods_hint}', N'with (nolock)'),
                N'{price}', N'UnitPrice'), N'{kind_cond}', N'and a.[Type] in (1, 2)'), N'{sign}', N''),
                N'{print_type}', N'''WOut'''), N'{date}', N'a.Delivery_Date'), N'{id}', N'a.DeliveryID')
            set @sql = replace(replace(@sql, N'{whkw}', N' or a.Warehouse_No like ''%'' + @keywords + ''%'''),
                N'{wh}', N' and a.Warehouse_No = @warehouse_id')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @tied_sale, @tied_return
        end
        if @_bt_sale_distribute = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{type}', N'''sale_distribute'''), N'{type_name}', N'N''仓库配货'''), N'{id_col}', N'SortingID'),
                N'{header}', N'Sorting'), N'{goods}', N'SortingGoods'), N'{goods_hint}', N'with (nolock)'),
                N'{price}', N'UnitPrice'), N'{kind_cond}', N''), N'{sign}', N''),
                N'{print_type}', N'''Sorting'''), N'{date}', N'a.Sorting_Date'), N'{id}', N'a.SortingID')
            set @sql = replace(replace(@sql, N'{whkw}', N' or a.Warehouse_No like ''%'' + @keywords + ''%'''),
                N'{wh}', N' and a.Warehouse_No = @warehouse_id')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @tied_sale, @tied_return
        end
        if @_bt_sale_inbound_return = 1
        begin
            -- Refunds are stored as negative receipts, so the refunded money is minus their sum. The
            -- state and the debt flag are judged on the positive values, then the money is negated.
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{type}', N'''sale_inbound_return'''), N'{type_name}', N'N''销售退货'''),
                N'{id_col}', N'PuReceiptID'), N'{header}', N'Pureceipt'), N'{goods}', @return_goods),
                N'{goods_hint}', N''), N'{price}', N'BalancePrice'), N'{kind_cond}', N'and a.[Type] = 3'),
                N'{sign}', N'-'), N'{print_type}', N'''WReturn'''), N'{date}', N'a.Receipt_Date'),
                N'{id}', N'a.PuReceiptID')
            set @sql = replace(replace(@sql, N'{whkw}', N' or a.Warehouse_No like ''%'' + @keywords + ''%'''),
                N'{wh}', N' and a.Warehouse_No = @warehouse_id')
            set @sql = @sql + N' update ' + @collect + N' set quantity = -quantity, amount = -amount,
                received_money = -received_money, change_money = -change_money, express_money = -express_money
                where bill_type = ''sale_inbound_return'''
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @tied_sale, @tied_return
        end

        -- Receipts and fee bills: one bill per row. A row that belongs to a goods bill is listed only
        -- when the kinds of that bill are chosen too.
        set @kind = N'insert into ' + @collect + N' (bill_type, bill_type_name, bill_id, state, finished,
                bill_date, created_at, audit_time, quantity, amount, customer_code, customer_name,
                warehouse_code, warehouse_name, salesman_code, salesman_name, remark, state_code, state_text)
            select {type}, {type_name}, {id}, isnull(a.Posted, 0), 0,
                convert(varchar(10), {date}, 120), convert(varchar(10), a.Input_Date, 120), a.PostedDate,
                null, {sign}a.Amount, rtrim(a.Customer_ID), ' + @name_col + N', null, null,
                {salesman}, {salesman}, left(a.Remarks, 300),
                case when isnull(a.Posted, 0) = 1 then null else ''draft'' end,
                case when isnull(a.Posted, 0) = 1 then null else N''草稿'' end
            from dbo.{header} a with (nolock)
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where (isnull(a.DeliveryID, '''') = '''' and isnull(a.SortingID, '''') = '''' or @tied_sale = 1)
                and (isnull(a.PuReceiptID, '''') = '''' or @tied_return = 1)' + @filter
        if @_bt_receipt = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{type}', N'''receipt'''), N'{type_name}', N'N''收款单'''), N'{header}', N'Payment'),
                N'{sign}', N''), N'{salesman}', N'a.Saleman'), N'{date}', N'a.Received_Date'),
                N'{id}', N'a.Payment_No'), N'{whkw}', N''), N'{wh}', N'')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @tied_sale, @tied_return
        end
        if @_bt_receivable_fee = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{type}', N'''receivable_fee'''), N'{type_name}', N'N''费用单'''), N'{header}', N'Charges'),
                N'{sign}', N'-'), N'{salesman}', N''''''), N'{date}', N'a.Charge_Date'),
                N'{id}', N'a.Charge_No'), N'{whkw}', N''), N'{wh}', N'')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @tied_sale, @tied_return
        end

        -- Only the chosen states stay; receipts and fee bills that are audited carry no state code.
        set @sql = N'delete from ' + @collect + N' where
               (state_code = ''draft'' and @d = 0) or (state_code = ''finished'' and @f = 0)
            or (state_code = ''canceled'' and @c = 0) or (state_code = ''unprinted'' and @u = 0)
            or (state_code = ''distributing'' and @di = 0) or (state_code = ''debt_printed'' and @dp = 0)
            or (state_code = ''debt_unprinted'' and @du = 0) or (state_code is null and @o = 0)'
        exec sp_executesql @sql, N'@d bit, @f bit, @c bit, @u bit, @di bit, @dp bit, @du bit, @o bit',
            @_bs_draft, @_bs_finished, @_bs_canceled, @_bs_unprinted, @_bs_distributing, @_bs_debt_printed,
            @_bs_debt_unprinted, @_bs_other

        -- Pay-way amounts of the posted payment and fee rows of each bill.
        declare payway_cursor cursor local fast_forward for select name from @payways
        open payway_cursor
        fetch next from payway_cursor into @payway
        while @@fetch_status = 0
        begin
            set @col = quotename(N'_m_' + @payway + N'_m_')
            set @sql = N''
            if @_bt_sale_outbound = 1 or @_bt_sale_distribute = 1
                set @sql = @sql + N'update t set ' + @col + N' = (select sum(p.Amount) from dbo.Payment p with (nolock)
                        where p.Posted = 1 and ltrim(rtrim(p.Payment)) = @p
                          and (t.bill_type = ''sale_outbound'' and p.DeliveryID = t.bill_id
                            or t.bill_type = ''sale_distribute'' and p.SortingID = t.bill_id))
                    from ' + @collect + N' t where t.bill_type in (''sale_outbound'', ''sale_distribute'');
                    update t set ' + @col + N' = x.amount from ' + @collect + N' t
                    inner join (select f.DeliveryID, f.SortingID, sum(f.Amount) amount from dbo.Charges f with (nolock)
                        where f.Posted = 1 and ltrim(rtrim(f.Item)) = @p group by f.DeliveryID, f.SortingID) x
                      on t.bill_type = ''sale_outbound'' and x.DeliveryID = t.bill_id
                      or t.bill_type = ''sale_distribute'' and x.SortingID = t.bill_id;'
            if @_bt_receipt = 1
                set @sql = @sql + N'update t set ' + @col + N' = (select sum(p.Amount) from dbo.Payment p with (nolock)
                        where p.Posted = 1 and ltrim(rtrim(p.Payment)) = @p and p.Payment_No = t.bill_id)
                    from ' + @collect + N' t where t.bill_type = ''receipt'';'
            if @_bt_receivable_fee = 1
                set @sql = @sql + N'update t set ' + @col + N' = (select sum(f.Amount) from dbo.Charges f with (nolock)
                        where f.Posted = 1 and ltrim(rtrim(f.Item)) = @p and f.Charge_No = t.bill_id)
                    from ' + @collect + N' t where t.bill_type = ''receivable_fee'';'
            set @sql = @sql + N'update ' + @collect + N' set ' + @col + N' = 0 where ' + @col + N' is null'
            exec sp_executesql @sql, N'@p nvarchar(100)', @payway
            fetch next from payway_cursor into @payway
        end
        close payway_cursor
        deallocate payway_cursor

        -- The report: newest bill first.
        set @sql = N'select row_number() over (order by bill_date desc, bill_id desc) as id, *,
                cast(0 as decimal(18,2)) as total_amount
            into ' + @table + N' from ' + @collect + N';
            create index ix_id on ' + @table + N' (id);
            create index ix_bill_id on ' + @table + N' (bill_id);
            update ' + @table + N' set total_amount = isnull(amount, 0) + isnull(express_money, 0) - isnull(change_money, 0)'
        exec sp_executesql @sql

        -- A pay way that no listed bill used has no column.
        declare drop_cursor cursor local fast_forward for select name from @payways
        open drop_cursor
        fetch next from drop_cursor into @payway
        while @@fetch_status = 0
        begin
            set @col = quotename(N'_m_' + @payway + N'_m_')
            set @has_value = 0
            set @sql = N'if exists (select 1 from ' + @table + N' where ' + @col + N' <> 0) set @h = 1'
            exec sp_executesql @sql, N'@h int output', @has_value output
            if @has_value = 0
            begin
                set @sql = N'alter table ' + @table + N' drop column ' + @col
                exec sp_executesql @sql
            end
            fetch next from drop_cursor into @payway
        end
        close drop_cursor
        deallocate drop_cursor
    end

    if object_id(@table, N'U') is null
    begin
        raiserror(N'报表数据不存在或已过期，请重新查询', 16, 1)
        return
    end

    set @paycols = N''
    set @column_id = 0
    while 1 = 1
    begin
        {{template "next_table_column"}}
        if @column_name is null break
        if @column_name like N'[_]m[_]%[_]m[_]' set @paycols = @paycols + N', t.' + quotename(@column_name)
    end

    set @page = N't.id as rptid, t.id as ordidx, t.bill_id as id, t.bill_id as bill_code,
            t.bill_type, t.bill_type_name, t.bill_id, t.state, t.finished, t.print_times, t.nondebt, t.bill_date,
            t.created_at, t.audit_time,
            case when t.bill_type = ''sale_inbound_return'' then -t.quantity else t.quantity end as quantity,
            case when t.bill_type in (''sale_inbound_return'', ''receivable_fee'') then -t.amount else t.amount end as amount,
            case when t.bill_type = ''sale_inbound_return'' then -t.received_money else t.received_money end as received_money,
            case when t.bill_type = ''sale_inbound_return'' then -t.change_money else t.change_money end as change_money,
            case when t.bill_type = ''sale_inbound_return'' then -t.express_money else t.express_money end as express_money,
            case when t.bill_type = ''sale_inbound_return'' then -t.total_amount else t.total_amount end as total_amount,
            t.state_code, t.state_text, t.customer_code, t.customer_name, t.warehouse_code, t.warehouse_name,
            t.salesman_code, t.salesman_name, t.remark' + @paycols
    {{template "rpt_table_page" "t"}}
end
