create procedure {{.AppSchemaName}}.p_shop_return_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @warehouse_id varchar(100) = '',
    @shop_id varchar(100) = '',
    @cuser_id varchar(100) = '',
    {{template "shop_bill_period_parameters" .}}
    @for varchar(100) = '',
    @exclude_sale_inbound_return_id varchar(100) = '',
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop return list: one report row per return to a warehouse (DealeReturn of Type 1) of a
    -- shop the user may see. With @for 'sale_inbound_return' it is the warehouse receipt's picker:
    -- the audited, unflagged returns no receipt names, a reference of the receipt being edited
    -- (@exclude_sale_inbound_return_id) not counting.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @daycol nvarchar(100), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @daycol = N'a.Return_Date'

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), state int not null default 0, print_times int not null default 0, '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '
            + N'created_at varchar(50), audit_time datetime, shop_code varchar(100), shop_name varchar(100), '
            + N'warehouse_code varchar(100), warehouse_name varchar(100), cuser_code varchar(100), '
            + N'cuser_name varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, created_at, '
            + N'audit_time, shop_code, shop_name, warehouse_code, warehouse_name, cuser_code, cuser_name, remark) '
            + N'select a.DealeReturnID, a.DealeReturnID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(b.UnitPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(19), a.Return_Date, 120), '
            + N'convert(varchar(50), a.Input_Date), a.PostedDate, rtrim(a.Customer_ID), '
            + N'case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end, '
            + N'rtrim(a.Warehouse_No), w.Warehouse_Na, rtrim(a.Operator), u.UserName, left(a.Remark, 500) '
            + N'from dbo.DealeReturn a with (nolock) '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'left join dbo.[Right] u with (nolock) on u.UserNo = a.Operator '
            + N'left join dbo.DealeReturnGoods b with (nolock) on b.DealeReturnID = a.DealeReturnID '
            + N'where a.[Type] = 1 and {{template "shop_right_term" "a.Customer_ID"}}'
        if isnull(@keywords, '') <> ''
            set @sql = @sql + N' and (a.DealeReturnID like ''%'' + @keywords + ''%'' or a.Warehouse_No like ''%'' + @keywords + ''%'''
                + N' or a.Customer_ID like ''%'' + @keywords + ''%'' or isnull(c.Abbrev, '''') like ''%'' + @keywords + ''%'''
                + N' or isnull(c.Customer_Na, '''') like ''%'' + @keywords + ''%'')'
        if isnull(@code, '') <> ''
            set @sql = @sql + N' and a.DealeReturnID like ''%'' + @code + ''%'''
        if isnull(@shop_id, '') <> ''
            set @sql = @sql + N' and a.Customer_ID = @shop_id'
        if isnull(@warehouse_id, '') <> ''
            set @sql = @sql + N' and a.Warehouse_No = @warehouse_id'
        if isnull(@cuser_id, '') <> ''
            set @sql = @sql + N' and a.Operator = @cuser_id'
        {{template "bill_list_day_conditions" .}}
        if @for = 'sale_inbound_return'
            set @sql = @sql + N' and a.Posted = 1 '
                + N'and not exists (select 1 from dbo.Pureceipt p where p.DealereturnID = a.DealeReturnID '
                + N'and (isnull(@exclude_sale_inbound_return_id, '''') = '''' or p.PureceiptID <> @exclude_sale_inbound_return_id)) '
                + N'and isnull(a.Flag, 0) = 0'
        set @sql = @sql + N' group by a.DealeReturnID, a.Return_Date, a.Input_Date, a.PostedDate, a.Customer_ID, '
            + N'c.Abbrev, c.Customer_Na, a.Warehouse_No, w.Warehouse_Na, a.Operator, u.UserName, '
            + N'isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Return_Date desc, a.DealeReturnID desc'

        set @params = N'@userid varchar(100), @keywords varchar(100), @code varchar(100), @shop_id varchar(100), '
            + N'@warehouse_id varchar(100), @cuser_id varchar(100), @state int, @created_begin varchar(10), '
            + N'@created_end varchar(10), @bill_begin varchar(10), @bill_end varchar(10), '
            + N'@exclude_sale_inbound_return_id varchar(100), @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, @keywords, @code, @shop_id, @warehouse_id, @cuser_id, @state,
            @created_begin, @created_end, @bill_begin, @bill_end, @exclude_sale_inbound_return_id,
            @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @cols = N', a.code, a.resid, a.state, a.shop_code, a.shop_name, a.warehouse_code, a.warehouse_name, '
            + N'a.bill_date, a.created_at, a.audit_time, a.quantity, a.amount, a.cuser_code, a.cuser_name, '
            + N'a.print_times, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.shop_code, t.shop_name, t.warehouse_code, t.warehouse_name, t.bill_date, t.created_at, '
        + N't.audit_time, t.quantity, t.amount, t.cuser_code, t.cuser_name, t.print_times, t.remark from ' + @table
        + N' t where t.id > @offset order by t.id'
    {{template "rpt_page_select" .}}
end
