create procedure {{.AppSchemaName}}.p_payable_check_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @supplier_id varchar(20) = '',
    @date_begin varchar(20) = '',
    @date_end varchar(20) = '',
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- One row per audited bill or money row of the supplier, newest first; the statement is the
    -- same on every ERP generation, and @orderby and @extra are taken and not used.
    set nocount on

    declare @table nvarchar(300), @staging nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @from datetime, @to datetime
    {{template "money_list_tag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @staging = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp')

    if @reset = 1
    begin
        if isnull(@date_begin, '') = '' set @date_begin = '1900-01-01'
        if isnull(@date_end, '') = '' set @date_end = '9999-12-31'
        set @from = convert(datetime, @date_begin, 120)
        set @to = convert(datetime, @date_end, 120)
        {{template "statement_rows_table" .}}
        -- Dates count by calendar day, so a bill late on the last day is in.
        insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
        select N'采购收货', a.PureceiptID, a.Receipt_Date, a.Warehouse_No, w.Warehouse_Na,
            sum(g.Quantity), isnull(sum(g.UnitPrice * g.Quantity), 0)
        from dbo.Pureceipt a with (nolock)
        inner join dbo.PureceiptGoods g with (nolock) on g.PureceiptID = a.PureceiptID
        left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
        where a.Supply_No = @supplier_id and a.Posted = 1 and a.[Type] = 1
            and datediff(day, @from, a.Receipt_Date) >= 0 and datediff(day, a.Receipt_Date, @to) >= 0
        group by a.PureceiptID, a.Receipt_Date, a.Warehouse_No, w.Warehouse_Na

        insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
        select N'采购退货', a.PuReturnID, a.Receipt_Date, a.Warehouse_No, w.Warehouse_Na,
            sum(g.Quantity), isnull(sum(g.UnitPrice * g.Quantity), 0)
        from dbo.PuReturn a with (nolock)
        inner join dbo.PuReturnGoods g with (nolock) on g.PuReturnID = a.PuReturnID
        left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
        where a.Supply_No = @supplier_id and a.Posted = 1
            and datediff(day, @from, a.Receipt_Date) >= 0 and datediff(day, a.Receipt_Date, @to) >= 0
        group by a.PuReturnID, a.Receipt_Date, a.Warehouse_No, w.Warehouse_Na

        insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
        select N'店铺采购收货', a.ShopTinID, a.Tin_Date, a.TinShop, c.Abbrev,
            sum(g.Quantity), isnull(sum(g.UnitPrice * g.Quantity), 0)
        from dbo.ShopTin a with (nolock)
        inner join dbo.ShopTinGoods g with (nolock) on g.ShopTinID = a.ShopTinID
        left join dbo.Customer c with (nolock) on c.Customer_ID = a.TinShop
        where a.Supply_No = @supplier_id and a.Posted = 1 and a.[Type] = 3
            and datediff(day, @from, a.Tin_Date) >= 0 and datediff(day, a.Tin_Date, @to) >= 0
        group by a.ShopTinID, a.Tin_Date, a.TinShop, c.Abbrev

        insert into #rows (bill_type, bill_id, bill_date, related_unit_code, related_unit_name, quantity, amount)
        select N'店铺采购退货', a.DealereturnID, a.Return_Date, a.Customer_ID, c.Abbrev,
            sum(g.Quantity), isnull(sum(g.UnitPrice * g.Quantity), 0)
        from dbo.Dealereturn a with (nolock)
        inner join dbo.DealereturnGoods g with (nolock) on g.DealereturnID = a.DealereturnID
        left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
        where a.Supply_No = @supplier_id and a.Posted = 1 and a.[Type] = 2
            and datediff(day, @from, a.Return_Date) >= 0 and datediff(day, a.Return_Date, @to) >= 0
        group by a.DealereturnID, a.Return_Date, a.Customer_ID, c.Abbrev

        insert into #rows (bill_type, bill_id, bill_date, amount)
        select N'付款单', a.Payment_No, a.Pay_Date, a.Amount
        from dbo.Payments a with (nolock)
        where a.Supply_No = @supplier_id and a.Posted = 1
            and datediff(day, @from, a.Pay_Date) >= 0 and datediff(day, a.Pay_Date, @to) >= 0

        insert into #rows (bill_type, bill_id, bill_date, amount)
        select N'应付费用', a.PayCharge_No, a.PayCharge_Date, a.Amount
        from dbo.PayCharge a with (nolock)
        where a.Supply_No = @supplier_id and a.Posted = 1
            and datediff(day, @from, a.PayCharge_Date) >= 0 and datediff(day, a.PayCharge_Date, @to) >= 0
        {{template "statement_report_fill" .}}
    end

    {{template "statement_list_page" "t.related_unit_code, t.related_unit_name, "}}
end
