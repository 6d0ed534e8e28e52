create procedure {{.AppSchemaName}}.p_shop_retailsale_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The retail sale list: one report row per retail sale of both table families (vn_Check) of a
    -- shop the user may see, its amount at the charged price.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max), @cols nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = {{template "goods_bill_list_table" .}}
            + N'audit_time datetime, created_at varchar(50), shop_code varchar(100), shop_name varchar(100), '
            + N'remark varchar(500))'
        exec sp_executesql @sql

        set @sql = N'insert into ' + @table + N' (resid, code, state, quantity, amount, bill_date, audit_time, '
            + N'created_at, shop_code, shop_name, remark) '
            + N'select a.CheckID, a.CheckID, isnull(cast(a.Posted as int), 0), sum(isnull(b.Quantity, 0)), '
            + N'sum(isnull(b.DiscountPrice, 0) * isnull(b.Quantity, 0)), convert(varchar(19), a.CheckTime, 120), '
            + N'a.PostedDate, convert(varchar(50), a.Input_Date), rtrim(a.Customer_ID), '
            + N'case when @customer_abbrev_as_name = 1 then c.Abbrev else c.Customer_Na end, left(a.Remark, 500) '
            + N'from dbo.vn_Check a with (nolock) '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID '
            + N'left join dbo.vn_CheckGoods b with (nolock) on b.CheckID = a.CheckID '
            + N'where {{template "shop_right_term" "a.Customer_ID"}}'
        {{template "list_filter_conditions" .}}
        set @sql = @sql + N' group by a.CheckID, a.CheckTime, a.Input_Date, a.PostedDate, a.Customer_ID, '
            + N'c.Abbrev, c.Customer_Na, isnull(cast(a.Posted as int), 0), left(a.Remark, 500) '
            + N'order by a.CheckTime desc, a.CheckID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}, @customer_abbrev_as_name bit'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}, @customer_abbrev_as_name

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @cols = N', a.code, a.resid, a.state, a.shop_code, a.shop_name, a.bill_date, a.created_at, '
            + N'a.audit_time, a.quantity, a.amount, a.print_times, a.remark'
        {{template "pdstock_list_renumber" .}}
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, '
        + N't.shop_code, t.shop_name, t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, '
        + N't.print_times, t.remark'
    {{template "rpt_table_page" "t"}}
end
