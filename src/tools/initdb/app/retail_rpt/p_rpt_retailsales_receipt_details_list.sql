create procedure {{.AppSchemaName}}.p_rpt_retailsales_receipt_details_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @shangqi_begin varchar(10) = '',
    @shangqi_end varchar(10) = '',
    @tongqi_begin varchar(10) = '',
    @tongqi_end varchar(10) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The takings of the shops per bill type and payment name: the money received on posted retail
    -- sales and on posted member top-ups. The comparison periods are accepted and not used.
    set nocount on

    declare @table nvarchar(300), @detail nvarchar(300), @work nvarchar(300), @sql nvarchar(max),
        @where nvarchar(max), @page nvarchar(max), @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @detail = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@detail"}}
        set @offset = 0
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}
        set @work = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @params = N'@date_begin varchar(100), @date_end varchar(100), @userid varchar(100)'

        set @sql = N'select cast(N''核销单'' as nvarchar(20)) bill_type, cast(isnull(rp.PaymentName, '''') as nvarchar(100)) payment,
                sum(isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0)) amount
            into ' + @work + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.CheckPay cp on a.CheckID = cp.CheckID
            left join dbo.RetailPayment rp on cp.PaymentID = rp.PaymentID
            where a.Posted = 1'
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.CheckDate as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.CheckDate as date) <= cast(@date_end as date)' else N'' end
            + @where + N'
            group by rp.PaymentName'
        exec sp_executesql @sql, @params, @date_begin, @date_end, @userid

        if @erp_version in ('635', '820')
            set @sql = N'insert into ' + @work + N' (bill_type, payment, amount)
                select N''充值单'', isnull(a.Payment, ''''), sum(a.PayAmount)
                from dbo.VipAddValue a with (nolock)
                inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID'
        else
            set @sql = N'insert into ' + @work + N' (bill_type, payment, amount)
                select N''充值单'', isnull(rp.PaymentName, ''''), sum(c.Amount)
                from dbo.VipAddValue a with (nolock)
                inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
                left join dbo.VipAddValuePayment c with (nolock) on a.VipAddValueID = c.VipAddValueID
                left join dbo.RetailPayment rp on c.PaymentID = rp.PaymentID'
        set @sql = @sql + N' where a.Posted = 1'
            + case when isnull(@date_begin, '') <> '' then N' and cast(a.VipAddValue_Date as date) >= cast(@date_begin as date)' else N'' end
            + case when isnull(@date_end, '') <> '' then N' and cast(a.VipAddValue_Date as date) <= cast(@date_end as date)' else N'' end
            + @where
            + case when @erp_version in ('635', '820') then N' group by isnull(a.Payment, '''')' else N' group by rp.PaymentName' end
        exec sp_executesql @sql, @params, @date_begin, @date_end, @userid

        set @sql = N'select row_number() over (order by bill_type, payment) id, bill_type + payment resid, bill_type, payment, amount
            into ' + @table + N' from ' + @work + N'
            drop table ' + @work + N'
            create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id ordidx, t.resid id, t.bill_type, t.payment, t.amount'
    {{template "rpt_table_page" "t"}}
end
