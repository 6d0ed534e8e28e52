create procedure {{.AppSchemaName}}.p_rpt_retailsales_bill_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @bill_code varchar(100) = '',
    @shops varchar(100) = '',
    @opn_modes varchar(100) = '',
    @shop_groups varchar(100) = '',
    @regions varchar(100) = '',
    @provinces varchar(100) = '',
    @cities varchar(100) = '',
    @goodses varchar(100) = '',
    @brands varchar(100) = '',
    @categories varchar(100) = '',
    @years varchar(100) = '',
    @seasons varchar(100) = '',
    @suppliers varchar(100) = '',
    @date_begin varchar(10) = '',
    @date_end varchar(10) = '',
    @ignoreright bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The posted retail bills, one row per bill with the sums of its lines that pass the goods
    -- filters, what was received on it and the two discounts (stored, so that a list may sort by
    -- them).
    set nocount on

    declare @table nvarchar(300), @work nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @work = N'##' + replace(cast(newid() as varchar(36)), '-', '')
        set @where = N''
        if isnull(@bill_code, '') <> '' set @where = @where + N' and a.CheckID like ''%'' + @bill_code + ''%'''
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.CheckID like ''%'' + @keywords + ''%'' or a.manual_id like ''%'' + @keywords + ''%''
                or a.Customer_ID like ''%'' + @keywords + ''%'' or g.Goods_No like ''%'' + @keywords + ''%''
                or g.Goods_Name like ''%'' + @keywords + ''%'' or g.HelpRemember like ''%'' + @keywords + ''%'')'
        if isnull(@date_begin, '') <> '' set @where = @where + N' and cast(a.CheckDate as date) >= cast(@date_begin as date)'
        if isnull(@date_end, '') <> '' set @where = @where + N' and cast(a.CheckDate as date) <= cast(@date_end as date)'
        {{template "retail_shop_conditions" .}}
        if isnull(@goodses, '') <> '' set @where = @where + N' and g.Goods_No in (select id from ' + quotename(@goodses) + N')'
        if isnull(@brands, '') <> '' set @where = @where + N' and g.Brand in (select id from ' + quotename(@brands) + N')'
        if isnull(@categories, '') <> ''
            set @where = @where + N' and g.Category in (select id from ' + quotename(@categories) + N')'
        if isnull(@years, '') <> '' set @where = @where + N' and g.[Year] in (select id from ' + quotename(@years) + N')'
        if isnull(@seasons, '') <> '' set @where = @where + N' and g.Season in (select id from ' + quotename(@seasons) + N')'
        if isnull(@suppliers, '') <> ''
            set @where = @where + N' and g.Supply_No in (select id from ' + quotename(@suppliers) + N')'

        set @sql = N'select a.CheckID bill_code, a.manual_id manual_code, convert(char(16), a.CheckTime, 120) bill_date,
                rtrim(a.Customer_ID) shop_code, ct.Abbrev shop_name, convert(char(16), a.Input_Date, 120) created_at,
                convert(char(16), a.PostedDate, 120) audited_at, sum(b.Quantity) quantity,
                sum(b.DiscountPrice * b.Quantity) amount, sum(g.UnitPrice * b.Quantity) unit_amount,
                cast(0 as decimal(18, 2)) received_amount, cast(0 as decimal(18, 2)) sales_discount,
                cast(0 as decimal(18, 2)) received_discount, cast(a.remark as varchar(500)) remark
            into ' + @work + N'
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + N'
            group by a.CheckID, a.manual_id, convert(char(16), a.CheckTime, 120), rtrim(a.Customer_ID), ct.Abbrev,
                convert(char(16), a.Input_Date, 120), convert(char(16), a.PostedDate, 120), cast(a.remark as varchar(500))'
        exec sp_executesql @sql,
            N'@keywords varchar(100), @bill_code varchar(100), @date_begin varchar(10), @date_end varchar(10), @userid varchar(100)',
            @keywords, @bill_code, @date_begin, @date_end, @userid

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
            drop table ' + @work
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.bill_code id, t.id ordidx, t.bill_code, t.manual_code, t.bill_date, t.shop_code,
        t.shop_name, t.created_at, t.audited_at, t.quantity, t.sales_discount, t.received_discount, t.amount,
        t.unit_amount, t.received_amount, t.remark'
    {{template "rpt_table_page" "t"}}
end
