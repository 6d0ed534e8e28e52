create procedure {{.AppSchemaName}}.p_shop_receive_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop receive list: one report row per receive (ShopTin of Type 1) of a shop the user may
    -- see, valued at the line price as its read and print are. Outside "635" the received line
    -- pair is summed.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max), @cols nvarchar(max), @lines nvarchar(100)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @lines = case when @erp_version = '635' then N'dbo.ShopTinGoods' else N'dbo.ShopTinSSGoods' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = {{template "goods_bill_list_table" .}}
            + N'audit_time datetime, created_at varchar(50), shop_code varchar(100), shop_name varchar(100), '
            + N'warehouse_code varchar(100), warehouse_name varchar(100), outbound_id varchar(100), '
            + N'outbound_code varchar(100), order_code varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, audit_time, '
            + N'created_at, shop_code, shop_name, warehouse_code, warehouse_name, outbound_id, outbound_code, '
            + N'order_code, remark) '
            + N'select a.ShopTinID, a.ShopTinID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(b.BalancePrice, 0) * isnull(b.Quantity, 0)), convert(varchar(19), a.Tin_Date, 120), '
            + N'a.PostedDate, convert(varchar(50), a.Input_Date), rtrim(a.TinShop), '
            + N'case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end, '
            + N'rtrim(a.FmWarehouse_No), w.Warehouse_Na, a.DeliveryID, a.DeliveryID, rtrim(a.OrderID), '
            + N'left(a.Remark, 500) '
            + N'from dbo.ShopTin a with (nolock) '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.FmWarehouse_No '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.TinShop '
            + N'left join ' + @lines + N' b with (nolock) on b.ShopTinID = a.ShopTinID '
            + N'where a.[Type] = 1 and {{template "shop_right_term" "a.TinShop"}}'
        {{template "list_filter_conditions" .}}
        set @sql = @sql + N' group by a.ShopTinID, a.Tin_Date, a.Input_Date, a.PostedDate, a.TinShop, c.Abbrev, '
            + N'c.Customer_Na, a.FmWarehouse_No, w.Warehouse_Na, isnull(cast(a.Posted as int), 0), '
            + N'left(a.Remark, 500), a.DeliveryID, a.OrderID '
            + N'order by a.Tin_Date desc, a.ShopTinID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, a.audit_time, '
            + N'a.created_at, a.shop_code, a.shop_name, a.warehouse_code, a.warehouse_name, a.outbound_id, '
            + N'a.outbound_code, a.order_code, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.shop_code, t.shop_name, t.warehouse_code, t.warehouse_name, t.bill_date, t.created_at, '
        + N't.audit_time, t.quantity, t.amount, t.print_times, t.remark, t.outbound_id, t.outbound_code, '
        + N't.order_code'
    {{template "rpt_table_page" "t"}}
end
