create procedure {{.AppSchemaName}}.p_rpt_payable_sum_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Per supplier: the payable at the end of the begin date, what became payable and what was
    -- paid after it up to the end date, and the payable then.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @list varchar(50), @closing varchar(50), @opening varchar(50), @supplies varchar(50)
    {{template "paged_report_tables" .}}
    {{template "account_sum_orderby_check" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        -- No end date is up to today, not a period that ended in 1900.
        if isnull(@billdate_end, '') = '' set @billdate_end = convert(varchar(10), getdate(), 120)
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            supplier_code varchar(100) null, supplier_name varchar(100) null, begin_amount numeric(18, 2) null,
            current_amount numeric(18, 2) null, paid_amount numeric(18, 2) null, sum_paid_amount numeric(18, 2) null,
            end_amount numeric(18, 2) null)'
        exec sp_executesql @sql
        select @list = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @closing = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @opening = '##' + replace(cast(newid() as varchar(36)), '-', ''),
            @supplies = ''

        -- Without one supplier, every supplier that is not shut out.
        if isnull(@supplier_id, '') = ''
        begin
            set @supplies = @list
            set @sql = N'create table ' + quotename(@list) + N' (Supply_No varchar(50) not null)
                insert into ' + quotename(@list) + N' (Supply_No)
                select Supply_No from dbo.Supply with (nolock) where isnull(ShutOut, 0) = 0'
            exec sp_executesql @sql
            set @sql = N'create index idx_supply_no on ' + quotename(@list) + N' (Supply_No)'
            exec sp_executesql @sql
        end

        exec {{.AppSchemaName}}.pkx_GetSupplyAccount @SupplyTable = @supplies, @Supply_No = @supplier_id,
            @StartDate = @billdate_begin, @EndDate = @billdate_end, @AutoGetSaveDate = 0, @DataTable = @closing
        set @sql = N'create index idx_supply_no on ' + quotename(@closing) + N' (Supply_No)'
        exec sp_executesql @sql

        if isnull(@billdate_begin, '') <> ''
        begin
            -- The balance at the end of the begin date opens the period.
            exec {{.AppSchemaName}}.pkx_GetSupplyAccount @SupplyTable = @supplies, @Supply_No = @supplier_id,
                @EndDate = @billdate_begin, @AutoGetSaveDate = 1, @DataTable = @opening
            set @sql = N'create index idx_supply_no on ' + quotename(@opening) + N' (Supply_No)
                update c set UpAmount = o.YfAmount,
                    SumAmount = isnull(o.YfAmount, 0) + isnull(c.CurrentAmount, 0),
                    YfAmount = isnull(o.YfAmount, 0) + isnull(c.CurrentAmount, 0) - isnull(c.Payment, 0)
                from ' + quotename(@closing) + N' c
                inner join ' + quotename(@opening) + N' o on o.Supply_No = c.Supply_No
                insert into ' + quotename(@closing) + N' (Supply_No, UpAmount, SumAmount, YfAmount)
                select o.Supply_No, o.YfAmount, o.YfAmount, o.YfAmount
                from ' + quotename(@opening) + N' o
                where not exists (select 1 from ' + quotename(@closing) + N' c where c.Supply_No = o.Supply_No)'
            exec sp_executesql @sql
        end

        set @sql = N'insert into ' + @table + N' (supplier_code, supplier_name, begin_amount, current_amount,
                paid_amount, sum_paid_amount, end_amount)
            select a.supplier_code, a.supplier_name, a.begin_amount, a.current_amount, a.paid_amount,
                a.sum_paid_amount, a.end_amount
            from (select rtrim(s.Supply_No) supplier_code, rtrim(s.Supply_Na) supplier_name, c.UpAmount begin_amount,
                    c.CurrentAmount current_amount, c.Payment paid_amount, c.SumAmount sum_paid_amount,
                    c.YfAmount end_amount, s.Supply_No supply_no
                from ' + quotename(@closing) + N' c with (nolock)
                inner join dbo.Supply s with (nolock) on s.Supply_No = c.Supply_No) a
            order by ' + case when isnull(@orderby, '') = '' then N'' else @orderby + N', ' end + N'a.supply_no'
        exec sp_executesql @sql

        -- The work tables go with the run, not with the pooled connection.
        {{template "drop_work_table_when_present" "@list"}}
        {{template "drop_work_table_when_present" "@closing"}}
        {{template "drop_work_table_when_present" "@opening"}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.supplier_code supplier_id, t.supplier_code, t.supplier_name,
        t.begin_amount, t.current_amount, t.paid_amount, t.sum_paid_amount, t.end_amount'
    {{template "rpt_table_page" "t"}}
end
