create procedure {{.AppSchemaName}}.p_rpt_receivable_sum_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Per customer: the receivable at the end of the begin date, what became receivable and what
    -- was received after it up to the end date, the receivable then, and the days since the
    -- customer last took goods and last paid. The figures come from the ERP's account procedures
    -- of the company or of the ERP generation.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @name nvarchar(100),
        @list varchar(50), @closing varchar(50), @opening varchar(50), @second varchar(50), @happen varchar(50),
        @next varchar(10), @opened bit
    {{template "paged_report_tables" .}}
    {{template "account_sum_orderby_check" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            customer_code varchar(100) null, customer_name varchar(100) null, begin_amount numeric(18, 2) null,
            current_amount numeric(18, 2) null, received_amount numeric(18, 2) null,
            sum_received_amount numeric(18, 2) null, end_amount numeric(18, 2) null,
            nonaccess_days int null default 0, nonreceipt_days int null default 0)'
        exec sp_executesql @sql
        select @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end,
            @list = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @closing = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @opening = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @second = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @happen = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @opened = 0

        -- The customers: every one, or the one asked for; sub-accounts left out on request, except
        -- on 635, which has none.
        set @sql = N'create table ' + quotename(@list) + N' (Customer_ID varchar(100) not null,
                UpAmount numeric(18, 4) not null default 0, CurrentAmount numeric(18, 4) not null default 0,
                Payment numeric(18, 4) not null default 0, SumAmount numeric(18, 4) not null default 0,
                YsAmount numeric(18, 4) not null default 0, PreviousHReceivableAmount numeric(18, 4) not null default 0)
            insert into ' + quotename(@list) + N' (Customer_ID)
            select c.Customer_ID from dbo.Customer c with (nolock) where 1 = 1'
        {{- template "list_filter_conditions" .}}
        exec sp_executesql @sql, N'{{template "list_filter_declarations" .}}', {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_customer_id on ' + quotename(@list) + N' (Customer_ID)'
        exec sp_executesql @sql

        if isnull(@company_id, '') <> '' or isnull(@erp_version, '') in ('635', '820')
        begin
            if isnull(@company_id, '') <> ''
            begin
                exec dbo.p_GetCompanyCustomerAccount @company_id = @company_id, @customer_id = @customer_id,
                    @CustomerTable = @list, @EndDate = @billdate_end, @AutoGetSaveDate = 0, @DataTable = @closing
                if isnull(@billdate_begin, '') <> ''
                begin
                    exec dbo.p_GetCompanyCustomerAccount @company_id = @company_id, @customer_id = @customer_id,
                        @CustomerTable = @list, @EndDate = @billdate_begin, @AutoGetSaveDate = 1, @DataTable = @opening
                    set @opened = 1
                end
            end
            else
            begin
                if isnull(@billdate_begin, '') = '' set @billdate_begin = '1900-01-01'
                exec dbo.p_GetCustomerAccount @Customer_ID = @customer_id, @CustomerTable = @list,
                    @StartDate = @billdate_begin, @EndDate = @billdate_end, @AutoGetSaveDate = 0, @DataTable = @closing
                exec dbo.p_GetCustomerAccount @Customer_ID = @customer_id, @CustomerTable = @list,
                    @EndDate = @billdate_begin, @AutoGetSaveDate = 1, @DataTable = @opening
                set @opened = 1
            end
            set @sql = N'create index idx_customer_id on ' + quotename(@closing) + N' (Customer_ID)'
                + case when @opened = 1 then N'
                create index idx_customer_id on ' + quotename(@opening) + N' (Customer_ID)' else N'' end + N'
                update l set CurrentAmount = isnull(c.CurrentAmount, 0), Payment = isnull(c.Payment, 0)
                from ' + quotename(@list) + N' l
                inner join ' + quotename(@closing) + N' c on c.Customer_ID = l.Customer_ID'
                + case when @opened = 1 then N'
                update l set PreviousHReceivableAmount = isnull(o.YsAmount, 0)
                from ' + quotename(@list) + N' l
                inner join ' + quotename(@opening) + N' o on o.Customer_ID = l.Customer_ID' else N'' end
            exec sp_executesql @sql
        end
        else
        begin
            -- The third generation: a closing saved on the begin date opens the period as it
            -- stands, every other customer's balance up to the begin date is worked out; the
            -- movements count from the next day, the receipts after the begin date. An empty date
            -- is 1 January 1900 (so no end date takes in no movement).
            if isnull(@billdate_begin, '') = '' set @billdate_begin = '1900-01-01'
            if isnull(@billdate_end, '') = '' set @billdate_end = '1900-01-01'
            set @next = convert(varchar(10), dateadd(day, 1, convert(datetime, @billdate_begin, 120)), 120)
            set @sql = N'update l set PreviousHReceivableAmount = isnull(h.Amount, 0)
                from ' + quotename(@list) + N' l
                inner join dbo.HReceivable h with (nolock) on h.Customer_ID = l.Customer_ID
                    and datediff(day, h.SaveDate, @begin) = 0
                create table ' + quotename(@second) + N' (Customer_ID varchar(100) not null)
                insert into ' + quotename(@second) + N' (Customer_ID)
                select distinct l.Customer_ID
                from ' + quotename(@list) + N' l
                where not exists (select 1 from dbo.HReceivable h with (nolock)
                    where h.Customer_ID = l.Customer_ID and datediff(day, h.SaveDate, @begin) = 0)'
            exec sp_executesql @sql, N'@begin datetime', @billdate_begin
            set @sql = N'create index idx_customer_id on ' + quotename(@second) + N' (Customer_ID)'
            exec sp_executesql @sql
            exec dbo.pn_GetCustomerAccount @CustomerTable = @second, @EndDate = @billdate_begin, @AutoGetSaveDate = 1,
                @DataTable = @opening
            exec dbo.pn_GetCustomerHappenAmount @CustomerTable = @list, @StartDate = @next, @EndDate = @billdate_end,
                @HavePayment = 0, @DataTable = @happen
            set @sql = N'create index idx_customer_id on ' + quotename(@opening) + N' (Customer_ID)
                create index idx_customer_id on ' + quotename(@happen) + N' (Customer_ID)
                update l set PreviousHReceivableAmount = isnull((select sum(o.YsAmount) from ' + quotename(@opening) + N' o
                    where o.Customer_ID = l.Customer_ID), 0)
                from ' + quotename(@list) + N' l
                where l.Customer_ID in (select s.Customer_ID from ' + quotename(@second) + N' s)
                update l set CurrentAmount = isnull((select sum(h.ReceiveType * h.Amount) from ' + quotename(@happen) + N' h
                        where h.Customer_ID = l.Customer_ID), 0),
                    Payment = isnull((select sum(p.Amount) from dbo.Payment p with (readpast)
                        where p.Customer_ID = l.Customer_ID and p.Posted = 1
                            and datediff(day, @begin, p.Received_Date) > 0
                            and datediff(day, p.Received_Date, @end) >= 0), 0)
                from ' + quotename(@list) + N' l'
            exec sp_executesql @sql, N'@begin datetime, @end datetime', @billdate_begin, @billdate_end
        end

        set @sql = N'update ' + quotename(@list) + N' set UpAmount = PreviousHReceivableAmount,
                SumAmount = PreviousHReceivableAmount + CurrentAmount,
                YsAmount = PreviousHReceivableAmount + CurrentAmount - Payment
            insert into ' + @table + N' (customer_code, customer_name, begin_amount, current_amount, received_amount,
                sum_received_amount, end_amount, nonaccess_days, nonreceipt_days)
            select a.customer_code, a.customer_name, a.begin_amount, a.current_amount, a.received_amount,
                a.sum_received_amount, a.end_amount, a.nonaccess_days, a.nonreceipt_days
            from (select rtrim(c.Customer_ID) customer_code, rtrim(' + @name + N') customer_name,
                    l.UpAmount begin_amount, l.CurrentAmount current_amount, l.Payment received_amount,
                    l.SumAmount sum_received_amount, l.YsAmount end_amount,
                    {{.AppSchemaName}}.f_get_customer_nonaccess_days(rtrim(c.Customer_ID), '''') nonaccess_days,
                    {{.AppSchemaName}}.f_get_customer_nonreceipt_days(rtrim(c.Customer_ID), '''') nonreceipt_days
                from ' + quotename(@list) + N' l with (nolock)
                inner join dbo.Customer c with (nolock) on c.Customer_ID = l.Customer_ID
                where not (l.UpAmount = 0 and l.CurrentAmount = 0 and l.Payment = 0)) a
            order by ' + case when isnull(@orderby, '') = '' then N'' else @orderby + N', ' end + N'a.customer_code'
        exec sp_executesql @sql

        -- The work tables go with the run, not with the pooled connection.
        {{template "drop_work_table_when_present" "@list"}}
        {{template "drop_work_table_when_present" "@closing"}}
        {{template "drop_work_table_when_present" "@opening"}}
        {{template "drop_work_table_when_present" "@second"}}
        {{template "drop_work_table_when_present" "@happen"}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.customer_code customer_id, t.customer_code, t.customer_name,
        t.begin_amount, t.current_amount, t.received_amount, t.sum_received_amount, t.end_amount, t.nonaccess_days,
        t.nonreceipt_days'
    {{template "rpt_table_page" "t"}}
end
