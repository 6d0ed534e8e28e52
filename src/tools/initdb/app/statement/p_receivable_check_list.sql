create procedure {{.AppSchemaName}}.p_receivable_check_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @customer_id varchar(20) = '',
    @date_begin varchar(20) = '',
    @date_end varchar(20) = '',
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- One row per audited bill or money row of the customer, newest first; @orderby and @extra
    -- are taken and not used.
    set nocount on

    declare @table nvarchar(300), @staging nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @from datetime, @to datetime, @work varchar(100)
    {{template "money_list_tag_check" .}}
    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @staging = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp')

    if @reset = 1
    begin
        if isnull(@date_begin, '') = '' set @date_begin = '1900-01-01'
        if isnull(@date_end, '') = '' set @date_end = '9999-12-31'
        {{template "statement_rows_table" .}}
        if isnull(@erp_version, '') not in ('', '635', '820')
        begin
            -- The newer ERP gathers the bills itself, into a work table it is given by name.
            set @work = '##' + lower(replace(cast(newid() as varchar(36)), '-', ''))
            exec dbo.pn_GetCustomerHappenAmount @customer_id = @customer_id, @StartDate = @date_begin,
                @EndDate = @date_end, @DataTable = @work
            set @sql = N'update ' + quotename(@work) + N' set item = case [type] when N''出货'' then N''销售出货'' '
                + N'when N''退货'' then N''销售退货'' when N''回款'' then N''收款单'' when N''费用'' then N''应收费用'' '
                + N'else item end; '
                + N'insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount) '
                + N'select w.item, w.billid, w.billdate, w.billcustomer_id, c.Abbrev, w.quantity, w.amount from '
                + quotename(@work) + N' w left join dbo.Customer c on c.Customer_ID = w.billcustomer_id'
            exec sp_executesql @sql
        end
        else
        begin
            set @from = convert(datetime, @date_begin, 120)
            set @to = convert(datetime, @date_end, 120)
            -- Dates count by calendar day, so a bill late on the last day is in.
            insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
            select N'销售出货', a.DeliveryID, a.Delivery_Date, a.Customer_ID,
                case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end,
                sum(g.Quantity), isnull(sum(g.UnitPrice * g.Quantity), 0)
            from dbo.Delivery a with (nolock)
            inner join dbo.DeliveryGoods g with (nolock) on g.DeliveryID = a.DeliveryID
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where a.Customer_ID = @customer_id and a.Posted = 1
                and datediff(day, @from, a.Delivery_Date) >= 0 and datediff(day, a.Delivery_Date, @to) >= 0
            group by a.DeliveryID, a.Delivery_Date, a.Customer_ID, c.Abbrev, c.Customer_Na

            -- The return lines stand in PureceiptGoods on ERP 635, in PuReceiptSSGoods on the later ones.
            insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
            select N'销售退货', a.PureceiptID, a.Receipt_Date, a.Customer_ID,
                case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end,
                sum(g.Quantity), isnull(sum(g.BalancePrice * g.Quantity), 0)
            from dbo.Pureceipt a with (nolock)
            inner join (
                select PureceiptID, Quantity, BalancePrice from dbo.PureceiptGoods with (nolock) where @version635 = 1
                union all
                select PureceiptID, Quantity, BalancePrice from dbo.PuReceiptSSGoods with (nolock) where @version635 = 0
            ) g on g.PureceiptID = a.PureceiptID
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where a.Customer_ID = @customer_id and a.Posted = 1 and a.[Type] = 3
                and datediff(day, @from, a.Receipt_Date) >= 0 and datediff(day, a.Receipt_Date, @to) >= 0
            group by a.PureceiptID, a.Receipt_Date, a.Customer_ID, c.Abbrev, c.Customer_Na

            insert into #rows (bill_type, bill_id, bill_date, amount)
            select N'收款单', a.Payment_No, a.Received_Date, a.Amount
            from dbo.Payment a with (nolock)
            where a.Customer_ID = @customer_id and a.Posted = 1
                and datediff(day, @from, a.Received_Date) >= 0 and datediff(day, a.Received_Date, @to) >= 0

            insert into #rows (bill_type, bill_id, bill_date, amount)
            select N'应收费用', a.Charge_No, a.Charge_Date, a.Amount
            from dbo.Charges a with (nolock)
            where a.Customer_ID = @customer_id and a.Posted = 1
                and datediff(day, @from, a.Charge_Date) >= 0 and datediff(day, a.Charge_Date, @to) >= 0

            insert into #rows (bill_type, bill_id, bill_date, amount)
            select N'零售费用', a.Charge_No, a.Charge_Date, a.Amount
            from dbo.ChargesEx a with (nolock)
            where a.Customer_ID = @customer_id and a.Posted = 1 and isnull(a.AddInAccount, 0) = 1
                and datediff(day, @from, a.Charge_Date) >= 0 and datediff(day, a.Charge_Date, @to) >= 0
        end
        {{template "statement_report_fill" .}}
    end

    {{template "statement_list_page" "t.related_unit_code, t.related_unit_name, "}}
end
