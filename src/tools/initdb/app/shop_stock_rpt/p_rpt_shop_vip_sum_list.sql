create procedure {{.AppSchemaName}}.p_rpt_shop_vip_sum_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Per shop: its members, those new and with a birthday in the period, what members spent and
    -- topped up there, and the stored balances of its members.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @joins nvarchar(max),
        @name nvarchar(50), @shops nvarchar(max), @members nvarchar(max), @birthday nvarchar(max), @params nvarchar(max),
        @viptable nvarchar(300), @datatable nvarchar(300), @b varchar(4), @e varchar(4)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @name = case when @customer_abbrev_as_name = 1 then N'Abbrev' else N'Customer_Na' end
        set @sql = N'create table ' + @tmp + N' (shop_id varchar(100) null, shop_name varchar(200) null,
            total_count int null default 0, add_count int null default 0, birthday_count int null default 0,
            sales_amount numeric(18, 2) null default 0, sales_bill_count int null default 0,
            birthday_sales_amount numeric(18, 2) null default 0, add_amount numeric(18, 2) null default 0,
            add_amount_bill_count int null default 0, fund_amount numeric(18, 2) null default 0,
            sum_vip_amount numeric(18, 2) null default 0)'
        exec sp_executesql @sql
        set @shops = N''
        {{- template "list_filter_conditions" .}}
        set @members = N' and isnull(v.[status], '''') in ('''', N''正常'')'
        -- Birthdays only for a period with both ends: by month and day, across the year end too.
        set @birthday = N' and 1 = 0'
        if isnull(@begin_date, '') <> '' and isnull(@end_date, '') <> ''
        begin
            select @b = substring(@begin_date, 6, 2) + substring(@begin_date, 9, 2),
                @e = substring(@end_date, 6, 2) + substring(@end_date, 9, 2)
            set @birthday = case when left(@begin_date, 4) = left(@end_date, 4)
                then N' and right(convert(varchar(8), v.BirthDate, 112), 4) between @b and @e'
                else N' and (right(convert(varchar(8), v.BirthDate, 112), 4) between @b and ''1231''
                    or right(convert(varchar(8), v.BirthDate, 112), 4) between ''0101'' and @e)' end
        end
        set @params = N'{{template "list_filter_declarations" .}}, @b varchar(4), @e varchar(4)'
        set @sql = N'insert into ' + @tmp + N' (shop_id, shop_name, total_count)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), count(*) from dbo.CustomerVip v with (nolock)
            inner join dbo.Customer c with (nolock) on v.Customer_ID = c.Customer_ID
            where 1 = 1' + @members + @shops + N' group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')
            insert into ' + @tmp + N' (shop_id, shop_name, add_count)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), count(*) from dbo.CustomerVip v with (nolock)
            inner join dbo.Customer c with (nolock) on v.Customer_ID = c.Customer_ID
            where 1 = 1' + @members + @shops + N'
                and (@begin_date = '''' or cast(v.Input_Date as date) >= cast(@begin_date as date))
                and (@end_date = '''' or cast(v.Input_Date as date) <= cast(@end_date as date))
            group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')
            insert into ' + @tmp + N' (shop_id, shop_name, sales_amount, sales_bill_count)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), sum(b.DiscountPrice * b.Quantity), count(distinct a.CheckID)
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1' + @shops + N'
                and exists (select 1 from dbo.CustomerVip v with (nolock) where v.vip = a.vip_card' + @members + N')
                and (@begin_date = '''' or cast(a.CheckDate as date) >= cast(@begin_date as date))
                and (@end_date = '''' or cast(a.CheckDate as date) <= cast(@end_date as date))
            group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')
            insert into ' + @tmp + N' (shop_id, shop_name, birthday_count)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), count(*) from dbo.CustomerVip v with (nolock)
            inner join dbo.Customer c with (nolock) on v.Customer_ID = c.Customer_ID
            where 1 = 1' + @members + @shops + @birthday + N' group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')
            insert into ' + @tmp + N' (shop_id, shop_name, birthday_sales_amount)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), sum(b.DiscountPrice * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1' + @shops + N'
                and exists (select 1 from dbo.CustomerVip v with (nolock) where v.vip = a.vip_card' + @members + @birthday + N')
                and (@begin_date = '''' or cast(a.CheckDate as date) >= cast(@begin_date as date))
                and (@end_date = '''' or cast(a.CheckDate as date) <= cast(@end_date as date))
            group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')
            insert into ' + @tmp + N' (shop_id, shop_name, add_amount, add_amount_bill_count)
            select rtrim(c.Customer_ID), rtrim(c.' + @name + N'), sum(a.Amount), count(distinct a.VipAddValueID)
            from dbo.VipAddValue a with (nolock)
            inner join dbo.CustomerVip v with (nolock) on a.vip = v.vip
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            where a.Posted = 1' + @members + @shops + N'
                and (@begin_date = '''' or cast(a.VipAddValue_Date as date) >= cast(@begin_date as date))
                and (@end_date = '''' or cast(a.VipAddValue_Date as date) <= cast(@end_date as date))
            group by rtrim(c.Customer_ID), rtrim(c.' + @name + N')'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}, @b, @e

        -- The stored balances as the ERP computes them, for every member of a listed home shop.
        select @viptable = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N''),
            @datatable = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
        set @sql = N'select v.Customer_ID, v.vip Vip into ' + quotename(@viptable) + N' from dbo.CustomerVip v
            where rtrim(v.Customer_ID) in (select shop_id from ' + @tmp + N')'
        exec sp_executesql @sql
        if @erp_version in ('635', '820')
            exec dbo.p_getvipamount @VipTable = @viptable, @DataTable = @datatable
        else
            exec dbo.p_vipgetamount @VipTable = @viptable, @DataTable = @datatable
        set @sql = N'update t set sum_vip_amount = isnull((select sum(d.Amount) from ' + quotename(@datatable) + N' d
                inner join ' + quotename(@viptable) + N' m on d.Vip = m.Vip where rtrim(m.Customer_ID) = t.shop_id), 0)
            from ' + @tmp + N' t
            drop table ' + quotename(@viptable) + N'
            drop table ' + quotename(@datatable) + N'
            create table ' + @table + N' (id int identity(1, 1) not null primary key, shop_id varchar(100) null,
                shop_name varchar(200) null, total_count int null default 0, add_count int null default 0,
                birthday_count int null default 0, sales_amount numeric(18, 2) null default 0,
                sales_bill_count int null default 0, birthday_sales_amount numeric(18, 2) null default 0,
                add_amount numeric(18, 2) null default 0, add_amount_bill_count int null default 0,
                fund_amount numeric(18, 2) null default 0, sum_vip_amount numeric(18, 2) null default 0)
            insert into ' + @table + N' (shop_id, shop_name, total_count, add_count, birthday_count, sales_amount,
                sales_bill_count, birthday_sales_amount, add_amount, add_amount_bill_count, fund_amount, sum_vip_amount)
            select shop_id, shop_name, sum(isnull(total_count, 0)), sum(isnull(add_count, 0)), sum(isnull(birthday_count, 0)),
                sum(isnull(sales_amount, 0)), sum(isnull(sales_bill_count, 0)), sum(isnull(birthday_sales_amount, 0)),
                sum(isnull(add_amount, 0)), sum(isnull(add_amount_bill_count, 0)),
                sum(isnull(sales_amount, 0)) + sum(isnull(add_amount, 0)), sum_vip_amount
            from ' + @tmp + N' group by shop_id, shop_name, sum_vip_amount order by shop_name
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @joins = N''
    set @page = N't.id rptid, t.id, t.id ordidx, t.shop_id, t.shop_name, t.total_count, t.add_count, t.birthday_count,
        t.sales_amount, t.sales_bill_count, t.birthday_sales_amount, t.add_amount, t.add_amount_bill_count,
        t.fund_amount, t.sum_vip_amount'
    {{template "shop_report_page" "t"}}
end
