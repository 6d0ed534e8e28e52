create procedure {{.AppSchemaName}}.p_warehouse_movein_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The transfer-in list: one report row per transfer-in (PuReceipt of Type 2) in kxrpt.r<tag> on
    -- a reset, then one page of it. Every warehouse's receipts are listed; only the position rule
    -- limits them.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int, @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'state int not null default 0, moveout_code varchar(100), '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '
            + N'audit_time datetime, created_at varchar(50), out_warehouse_code varchar(100), '
            + N'out_warehouse_name varchar(100), in_warehouse_code varchar(100), in_warehouse_name varchar(100), '
            + N'salesman_name varchar(100), state_code varchar(100), state_text varchar(100), '
            + N'outbound_mode varchar(100), cuser_code varchar(100), cuser_name varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid, state, moveout_code, quantity, amount, bill_date, audit_time, '
            + N'created_at, out_warehouse_code, out_warehouse_name, in_warehouse_code, in_warehouse_name, '
            + N'salesman_name, outbound_mode, cuser_code, cuser_name, remark) '
            + N'select a.PuReceiptID, isnull(cast(a.Posted as int), 0), a.DeliveryID, isnull(g.quantity, 0), '
            + N'isnull(g.amount, 0), convert(varchar(10), a.Receipt_Date, 120), a.PostedDate, '
            + N'convert(varchar(10), a.Input_Date, 120), rtrim(a.FmWarehouse_No), fw.Warehouse_Na, '
            + N'rtrim(a.Warehouse_No), w.Warehouse_Na, rtrim(a.Saleman), isnull(a.PriceType, ''''), '
            + N'rtrim(a.Operator), r.UserName, left(a.Remark, 500) '
            + N'from dbo.PuReceipt a with (nolock) '
            -- A goods filter counts that goods alone and leaves out the receipts without it.
            + case when isnull(@goods_id, '') = '' then N'left' else N'inner' end
            + N' join (select PuReceiptID, sum(isnull(Quantity, 0)) quantity, '
            + N'sum(isnull(Quantity, 0) * isnull(BalancePrice, 0)) amount from dbo.PuReceiptGoods with (nolock) '
            + case when isnull(@goods_id, '') = '' then N'' else N'where Goods_No = @goods_id ' end
            + N'group by PuReceiptID) g on g.PuReceiptID = a.PuReceiptID '
            + N'left join dbo.Warehouse fw with (nolock) on fw.Warehouse_No = a.FmWarehouse_No '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No '
            + N'left join dbo.[Right] r with (nolock) on r.UserNo = a.Operator '
            + N'where a.[Type] = 2'
        {{template "list_filter_conditions" .}}
        {{template "bill_list_position_rule" .}}
        set @sql = @sql + N' order by a.Input_Date desc, a.PuReceiptID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' '
            + N'where isnull(state_code, '''') = '''' and state <> 1'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, t.state, '
        + N't.out_warehouse_code, t.out_warehouse_name, t.in_warehouse_code, t.in_warehouse_name, t.salesman_name, '
        + N't.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, t.state_code, t.state_text, '
        + N't.moveout_code, t.outbound_mode, t.remark, t.cuser_code, t.cuser_name'
    {{template "rpt_table_page" "t"}}
end
