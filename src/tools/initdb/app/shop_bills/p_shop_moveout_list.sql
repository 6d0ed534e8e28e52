create procedure {{.AppSchemaName}}.p_shop_moveout_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop transfer-out list: one report row per transfer-out (ShopTout) of a sending shop the
    -- user may see, limited by the user's position. With @for 'shop_movein' it is the transfer-in's
    -- picker instead: the audited, unflagged transfer-outs to a shop the user may see that no
    -- transfer-in names, a reference of the transfer-in being edited (@exclude_shop_movein_id) not
    -- counting.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int, @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = {{template "goods_bill_list_table" .}}
            + N'audit_time datetime, created_at varchar(50), in_shop_code varchar(100), in_shop_name varchar(100), '
            + N'out_shop_code varchar(100), out_shop_name varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, audit_time, '
            + N'created_at, in_shop_code, in_shop_name, out_shop_code, out_shop_name, remark) '
            + N'select a.ShopToutID, a.ShopToutID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(b.BalancePrice, 0) * isnull(b.Quantity, 0)), convert(varchar(10), a.Tout_Date, 120), '
            + N'a.PostedDate, convert(varchar(50), a.Input_Date), rtrim(a.TinShop), '
            + N'case when @customer_abbrev_as_name = 1 then ic.Abbrev else ic.Customer_Na end, rtrim(a.ToutShop), '
            + N'case when @customer_abbrev_as_name = 1 then oc.Abbrev else oc.Customer_Na end, left(a.Remark, 500) '
            + N'from dbo.ShopTout a with (nolock) '
            + N'left join dbo.Customer oc with (nolock) on oc.Customer_ID = a.ToutShop '
            + N'left join dbo.Customer ic with (nolock) on ic.Customer_ID = a.TinShop '
            + N'left join dbo.ShopToutGoods b with (nolock) on b.ShopToutID = a.ShopToutID '
            + N'where {{template "shop_right_term" "a.ToutShop"}}'
        {{template "list_filter_conditions" .}}
        if @for = 'shop_movein'
            set @sql = @sql + N' and a.Posted = 1 and {{template "shop_right_term" "a.TinShop"}} '
                + N'and not exists (select 1 from dbo.ShopTin t where t.ShopToutID = a.ShopToutID '
                + N'and (isnull(@exclude_shop_movein_id, '''') = '''' or t.ShopTinID <> @exclude_shop_movein_id)) '
                + N'and isnull(a.Flag, 0) = 0'
        else
        begin
            {{template "bill_list_position_rule" .}}
        end
        set @sql = @sql + N' group by a.ShopToutID, a.Tout_Date, a.Input_Date, a.PostedDate, a.TinShop, a.ToutShop, '
            + N'ic.Abbrev, ic.Customer_Na, oc.Abbrev, oc.Customer_Na, isnull(cast(a.Posted as int), 0), '
            + N'left(a.Remark, 500) '
            + N'order by a.Tout_Date desc, a.ShopToutID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @cols = N', a.resid, a.code, a.state, a.print_times, a.quantity, a.amount, a.bill_date, a.audit_time, '
            + N'a.created_at, a.in_shop_code, a.in_shop_name, a.out_shop_code, a.out_shop_name, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.in_shop_code, t.in_shop_name, t.out_shop_code, t.out_shop_name, t.bill_date, t.created_at, '
        + N't.audit_time, t.quantity, t.amount, t.print_times, t.remark'
    {{template "rpt_table_page" "t"}}
end
