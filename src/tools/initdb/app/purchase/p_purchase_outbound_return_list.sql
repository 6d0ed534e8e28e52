create procedure {{.AppSchemaName}}.p_purchase_outbound_return_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The purchase return list: the numbers of the returns (PuReturn of every type) of a supplier
    -- the user may see in kxrpt.r<tag> on a reset, newest entry first; a page reads each return's
    -- columns and sums all its lines. @orderby is accepted and not used.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int, @params nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, resid varchar(100), '
            + N'Input_Date datetime)'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid, Input_Date) '
            + N'select a.PuReturnID, a.Input_Date from dbo.PuReturn a with (nolock) '
            + N'left join dbo.PuReturnGoods b with (nolock) on b.PuReturnID = a.PuReturnID '
            + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
            + N'where 1 = 1'
        {{template "purchase_list_terms" .}}
        set @sql = @sql + N' group by a.PuReturnID, a.Input_Date order by a.Input_Date desc, a.PuReturnID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
    end

    if @limit < 0
        set @limit = 999999999

    set @page = N'select top (@limit) t.id as rptid, t.resid as id, t.resid as code, t.id as ordidx, '
        + N'cast(a.Posted as int) as state, rtrim(a.Purchase_ID) as purchase_code, w.Warehouse_Na as warehouse_name, '
        + N's.Supply_Na as supplier_name, a.Receipt_Date as bill_date, a.Input_Date as created_at, '
        + N'sum(b.Quantity) as quantity, isnull(sum(b.Quantity * b.UnitPrice), 0) as amount, '
        + N'left(a.Remark, 500) as remark, rtrim(a.Operator) as cuser_code, u.UserName as cuser_name '
        + N'from ' + @table + N' t '
        + N'left join dbo.PuReturn a with (nolock) on a.PuReturnID = t.resid '
        + N'left join dbo.PuReturnGoods b with (nolock) on b.PuReturnID = a.PuReturnID '
        + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No '
        + N'left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No '
        + N'left join dbo.[Right] u with (nolock) on u.UserNo = a.Operator '
        + N'where t.id > @offset '
        + N'group by t.id, t.resid, a.Posted, a.Purchase_ID, w.Warehouse_Na, s.Supply_Na, a.Receipt_Date, '
        + N'a.Input_Date, left(a.Remark, 500), a.Operator, u.UserName '
        + N'order by t.id'
    {{template "rpt_page_select" .}}
end
