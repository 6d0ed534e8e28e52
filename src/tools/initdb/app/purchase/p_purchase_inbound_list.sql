create procedure {{.AppSchemaName}}.p_purchase_inbound_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The purchase receipt list: one report row per receipt (PuReceipt of Type 1) of a supplier the
    -- user may see, with the page columns kept in kxrpt.r<tag> on a reset and numbered again in
    -- @orderby's order when one is asked for, then one page of it with the money paid on each.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int, @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'code varchar(100), state int not null default 0, print_times int not null default 0, '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '
            + N'audit_time datetime, created_at varchar(50), purchase_code varchar(100), supplier_code varchar(100), '
            + N'supplier_name varchar(100), warehouse_code varchar(100), warehouse_name varchar(100), '
            + N'state_code varchar(100), state_text varchar(100), cuser_code varchar(100), cuser_name varchar(100), '
            + N'remark varchar(500))'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        -- A manufacturer filter sums that manufacturer's lines alone and leaves out the receipts
        -- without one.
        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, audit_time, '
            + N'created_at, purchase_code, supplier_code, supplier_name, warehouse_code, warehouse_name, '
            + N'cuser_code, cuser_name, remark) '
            + N'select a.PuReceiptID, a.PuReceiptID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(b.UnitPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(10), a.Receipt_Date, 120), '
            + N'a.PostedDate, convert(varchar(10), a.Input_Date, 120), rtrim(a.Purchase_ID), rtrim(a.Supply_No), '
            + N'st.Supply_Abv, rtrim(a.Warehouse_No), rtrim(wt.Warehouse_Na), rtrim(a.Operator), cu.UserName, '
            + N'left(a.Remark, 500) '
            + N'from dbo.PuReceipt a with (nolock) '
            + N'left join dbo.PuReceiptGoods b with (nolock) on b.PuReceiptID = a.PuReceiptID '
            + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
            + N'left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.Warehouse_No '
            + N'left join dbo.Supply st with (nolock) on st.Supply_No = a.Supply_No '
            + N'left join dbo.[Right] cu with (nolock) on cu.UserNo = a.Operator '
            + N'where a.[Type] = 1'
        {{template "purchase_list_terms" .}}
        set @sql = @sql + N' group by a.PuReceiptID, a.Posted, a.Receipt_Date, a.PostedDate, a.Input_Date, '
            + N'a.Purchase_ID, a.Supply_No, st.Supply_Abv, a.Warehouse_No, wt.Warehouse_Na, a.Operator, cu.UserName, '
            + N'left(a.Remark, 500) '
            + N'order by convert(varchar(19), a.Input_Date, 120) desc, a.PuReceiptID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' '
            + N'where state_code is null and state <> 1'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, a.audit_time, '
            + N'a.created_at, a.purchase_code, a.supplier_code, a.supplier_name, a.warehouse_code, '
            + N'a.warehouse_name, a.state_code, a.state_text, a.cuser_code, a.cuser_name, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.purchase_code, t.warehouse_code, t.warehouse_name, t.supplier_code, t.supplier_name, t.bill_date, '
        + N't.created_at, t.audit_time, t.quantity, t.amount, t.state_code, t.state_text, t.print_times, '
        + N't.remark, t.cuser_code, t.cuser_name, '
        + N'{{.AppSchemaName}}.f_get_purchase_inbound_paid_money(t.resid) as paid_money'
    {{template "rpt_table_page" "t"}}
end
