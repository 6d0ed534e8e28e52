create procedure {{.AppSchemaName}}.p_shop_return_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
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

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = {{template "goods_bill_list_table" .}}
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
        {{template "list_filter_conditions" .}}
        if @for = 'sale_inbound_return'
            set @sql = @sql + N' and a.Posted = 1 '
                + N'and not exists (select 1 from dbo.Pureceipt p where p.DealereturnID = a.DealeReturnID '
                + N'and (isnull(@exclude_sale_inbound_return_id, '''') = '''' or p.PureceiptID <> @exclude_sale_inbound_return_id)) '
                + N'and isnull(a.Flag, 0) = 0'
        set @sql = @sql + N' group by a.DealeReturnID, a.Return_Date, a.Input_Date, a.PostedDate, a.Customer_ID, '
            + N'c.Abbrev, c.Customer_Na, a.Warehouse_No, w.Warehouse_Na, a.Operator, u.UserName, '
            + N'isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.Return_Date desc, a.DealeReturnID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @cols = N', a.code, a.resid, a.state, a.shop_code, a.shop_name, a.warehouse_code, a.warehouse_name, '
            + N'a.bill_date, a.created_at, a.audit_time, a.quantity, a.amount, a.cuser_code, a.cuser_name, '
            + N'a.print_times, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.shop_code, t.shop_name, t.warehouse_code, t.warehouse_name, t.bill_date, t.created_at, '
        + N't.audit_time, t.quantity, t.amount, t.cuser_code, t.cuser_name, t.print_times, t.remark'
    {{template "rpt_table_page" "t"}}
end
