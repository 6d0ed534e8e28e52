create procedure {{.AppSchemaName}}.p_rpt_wholeSales_analyse_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @usevantoq bit = 1,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Per wholesale customer: delivered, returned and net quantity and amount of the period within
    -- the user's warehouse and brand rights, the first and latest delivery of its whole history and
    -- its receivable today.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @lines nvarchar(100), @name nvarchar(100),
        @money nvarchar(100), @recv varchar(100)
    {{template "paged_report_tables" .}}
    {{template "version635_from_erp_version" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, bill_type int null,
                customer_id varchar(100) null, customer_name varchar(200) null,
                receivable_money decimal(18, 2) null default 0, amount numeric(18, 2) null default 0,
                quantity int null default 0, inbound_quantity int null default 0,
                inbound_amount numeric(18, 2) null default 0, outbound_quantity int null default 0,
                outbound_amount numeric(18, 2) null default 0, first_outbound_date varchar(100) null,
                last_outbound_date varchar(100) null)
            select * into ' + @tmp + N' from ' + @table + N' where 1 = 0'
        exec sp_executesql @sql
        set @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
        set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        set @where = N' and {{template "wholesale_customer_term" .}}
            and exists (select 1 from dbo.RightWare rw with (nolock) where rw.UserNo = @userid
                and (rw.Warehouse_No = a.Warehouse_No or rw.Warehouse_No = N''全部''))
            and exists (select 1 from dbo.RightBrand rb with (nolock) where rb.UserNo = @userid
                and (rb.Brand = g.Brand or rb.Brand = N''全部''))'
        {{- template "list_filter_conditions" .}}
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (bill_type, customer_id, customer_name, quantity, amount, outbound_quantity, outbound_amount)
            select 0, rtrim(c.Customer_ID), rtrim(' + @name + N'), sum(b.Quantity), sum(b.Quantity * b.UnitPrice),
                sum(b.Quantity), sum(b.Quantity * b.UnitPrice)
            from dbo.Delivery a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 1' + @where + @dates + N'
            group by rtrim(c.Customer_ID), rtrim(' + @name + N')'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (bill_type, customer_id, customer_name, quantity, amount, inbound_quantity, inbound_amount)
            select 1, rtrim(c.Customer_ID), rtrim(' + @name + N'), -sum(b.Quantity), -sum(b.Quantity * b.BalancePrice),
                sum(b.Quantity), sum(b.Quantity * b.BalancePrice)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 3' + @where + @dates + N'
            group by rtrim(c.Customer_ID), rtrim(' + @name + N')'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @order = case @order_type
            when 'amount_desc' then N' order by sum(amount) desc'
            when 'amount_asc' then N' order by sum(amount)'
            when 'quantity_desc' then N' order by sum(quantity) desc'
            when 'quantity_asc' then N' order by sum(quantity)'
            when 'customer_code_asc' then N' order by customer_id'
            when 'customer_name_asc' then N' order by customer_name'
            else N'' end
        set @sql = N'insert into ' + @table + N' (customer_id, customer_name, amount, quantity, inbound_quantity,
                inbound_amount, outbound_quantity, outbound_amount)
            select customer_id, customer_name, isnull(sum(amount), 0), isnull(sum(quantity), 0),
                isnull(sum(inbound_quantity), 0), isnull(sum(inbound_amount), 0), isnull(sum(outbound_quantity), 0),
                isnull(sum(outbound_amount), 0)
            from ' + @tmp + N' group by customer_id, customer_name' + @order + N'
            drop table ' + @tmp + N'
            create index idx_customer_id on ' + @table + N' (customer_id)
            update r set first_outbound_date = convert(varchar(10), d.first_date, 120),
                    last_outbound_date = convert(varchar(10), d.last_date, 120)
                from ' + @table + N' r
                inner join (select rtrim(a.Customer_ID) customer_id, min(cast(a.Delivery_Date as date)) first_date,
                        max(cast(a.Delivery_Date as date)) last_date
                    from dbo.Delivery a with (nolock)
                    inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
                    where a.Posted = 1 and a.[Type] = 1 and {{template "wholesale_customer_term" .}}
                    group by rtrim(a.Customer_ID)) d on d.customer_id = r.customer_id'
        exec sp_executesql @sql

        -- The receivable of today, through the application's own balance procedures.
        set @recv = '##' + replace(cast(newid() as varchar(36)), '-', '')
        if @usevantoq = 1
        begin
            if @erp_version in ('635', '820')
                exec {{.AppSchemaName}}.p_customer_receivable_money_635820 @customer_ids_table = @table,
                    @customer_id_field = 'customer_id', @result_table = @recv
            else
                exec {{.AppSchemaName}}.p_customer_receivable_money @customer_ids_table = @table,
                    @customer_id_field = 'customer_id', @result_table = @recv
            set @sql = N'create index idx_id on ' + @recv + N' (id)
                update r set receivable_money = m.amount from ' + @table + N' r inner join ' + @recv + N' m on m.id = r.customer_id'
            exec sp_executesql @sql
        end
        else
        begin
            if @erp_version in ('635', '820')
                exec dbo.p_GetCustomerAccount @Customer_ID = '', @CustomerTable = @table, @DataTable = @recv,
                    @AutoGetSaveDate = 1
            else
                exec dbo.pn_GetCustomerAccount @Customer_ID = '', @CustomerTable = @table, @DataTable = @recv,
                    @AutoGetSaveDate = 1
            set @sql = N'create index idx_customer_id on ' + @recv + N' (Customer_ID)
                update r set receivable_money = m.YsAmount from ' + @table + N' r inner join ' + @recv + N' m on m.Customer_ID = r.customer_id'
            exec sp_executesql @sql
        end
        if object_id(N'tempdb..' + @recv) is not null
        begin
            set @sql = N'drop table ' + @recv
            exec sp_executesql @sql
        end
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.customer_id, t.customer_id customer_code, t.customer_name, t.quantity,
        t.amount, t.inbound_quantity, t.inbound_amount, t.outbound_quantity, t.outbound_amount, t.first_outbound_date,
        t.last_outbound_date, t.receivable_money'
    {{template "rpt_table_page" "t"}}
end
