create procedure {{.AppSchemaName}}.p_rpt_retailsales_bill_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The posted retail bills, one row per bill with the sums of its lines that pass the goods
    -- filters, what was received on it and the two discounts (stored, so that a list may sort by
    -- them). Times are written as left(cast(cast(x as datetime2) as varchar(27)), 16), the
    -- "yyyy-mm-dd hh:mi" of convert style 120 without the styled conversion, which some servers
    -- pay a look-up of the session's language for on every line.
    set nocount on

    declare @table nvarchar(300), @goods nvarchar(300), @work nvarchar(300), @sql nvarchar(max), @where nvarchar(max),
        @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    -- The goods numbers of each listed bill by the bill's row number, for the pages: the bill lines
    -- have no index on the bill, so finding a page's goods among them would read every line on
    -- every page.
    set @goods = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_tmp')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@goods"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}

        set @sql = N'select a.CheckID bill_code, a.manual_id manual_code, left(cast(cast(a.CheckTime as datetime2) as varchar(27)), 16) bill_date,
                rtrim(a.Customer_ID) shop_code, ct.Abbrev shop_name, left(cast(cast(a.Input_Date as datetime2) as varchar(27)), 16) created_at,
                left(cast(cast(a.PostedDate as datetime2) as varchar(27)), 16) audited_at, sum(b.Quantity) quantity,
                sum(b.DiscountPrice * b.Quantity) amount, sum(g.UnitPrice * b.Quantity) unit_amount,
                cast(0 as decimal(18, 2)) received_amount, cast(0 as decimal(18, 2)) sales_discount,
                cast(0 as decimal(18, 2)) received_discount, cast(a.remark as varchar(500)) remark
            into ' + @work + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + N'
            group by a.CheckID, a.manual_id, left(cast(cast(a.CheckTime as datetime2) as varchar(27)), 16), rtrim(a.Customer_ID), ct.Abbrev,
                left(cast(cast(a.Input_Date as datetime2) as varchar(27)), 16), left(cast(cast(a.PostedDate as datetime2) as varchar(27)), 16), cast(a.remark as varchar(500))'
        exec sp_executesql @sql,
            N'{{template "list_filter_declarations" .}}, @userid varchar(100)',
            {{template "list_filter_arguments" .}}, @userid

        set @sql = N'update w set received_amount = p.received from ' + @work + N' w
            inner join (select cp.CheckID, sum(isnull(cp.PayMoney, 0) - isnull(cp.Balance, 0)) received
                from dbo.CheckPay cp
                inner join dbo.Retailpayment rp with (nolock) on rp.PaymentID = cp.PaymentID and rp.NotInCome = 0
                group by cp.CheckID) p on p.CheckID = w.bill_code
            update ' + @work + N' set sales_discount = cast(amount / unit_amount as decimal(18, 2)),
                received_discount = cast(received_amount / unit_amount as decimal(18, 2))
            where isnull(unit_amount, 0) <> 0'
        exec sp_executesql @sql

        if isnull(@orderby, '') = '' set @orderby = N'a."bill_date" desc'
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.bill_code, a.manual_code, a.bill_date,
                a.shop_code, a.shop_name, a.created_at, a.audited_at, a.quantity, a.amount, a.unit_amount,
                a.received_amount, a.sales_discount, a.received_discount, a.remark
            into ' + @table + N' from ' + @work + N' a
            create index idx_id on ' + @table + N' (id)
            drop table ' + @work + N'
            select distinct t.id, b.Goods_No goods_no into ' + @goods + N' from ' + @table + N' t
            inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = t.bill_code
            create index idx_id on ' + @goods + N' (id)'
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.bill_code id, t.id ordidx, t.bill_code, t.manual_code, t.bill_date, t.shop_code,
        t.shop_name, t.created_at, t.audited_at, t.quantity, t.sales_discount, t.received_discount, t.amount,
        t.unit_amount, t.received_amount, t.remark'
    {{template "rpt_table_page" "t"}}
end
