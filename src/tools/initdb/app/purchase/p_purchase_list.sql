create procedure {{.AppSchemaName}}.p_purchase_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The purchase orders of the suppliers the user may see, one row per order, written into the
    -- report table of the tag and read page by page. Filter values reach the selection only as
    -- parameters of the dynamic statement; @columns and @orderby come from the server as column
    -- names of the report table.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @sql = N'create table ' + @table + N' (id int not null primary key, resid varchar(100), code varchar(100),'
            + N' manual_code varchar(100), state int not null default 0, finished bit not null default 0,'
            + N' print_times int not null default 0, quantity int not null default 0,'
            + N' amount decimal(18, 2) not null default 0, bill_date varchar(50), audit_time datetime,'
            + N' created_at varchar(50), supplier_code varchar(100), supplier_name varchar(100),'
            + N' state_code varchar(100), state_text varchar(100), remark varchar(500))'
        exec sp_executesql @sql
        set @offset = 0

        set @sql = N'insert into ' + @table + N' (id, resid, code, manual_code, state, finished, quantity, amount,'
            + N' bill_date, audit_time, created_at, supplier_code, supplier_name, remark)'
            + N' select row_number() over (order by a.Input_Date desc, a.Purchase_ID desc), a.Purchase_ID,'
            + N' a.Purchase_ID, a.Manual_ID, isnull(cast(a.Posted as int), 0), isnull(a.Flag, 0),'
            + N' isnull(sum(g.Quantity), 0), isnull(sum(g.Price * g.Quantity), 0),'
            + N' convert(char(10), a.Purch_Date, 120), a.PostedDate, convert(char(10), a.Input_Date, 120),'
            + N' rtrim(a.Supply_No), s.Supply_Abv, convert(varchar(500), a.Remark)'
            + N' from dbo.Purchase a with (nolock) left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No'
            + N' left join dbo.PurchaseGoods g with (nolock) on g.Purchase_ID = a.Purchase_ID where 1 = 1'
        {{- template "list_filter_conditions" .}}
        set @sql = @sql + N' and exists (select 1 from dbo.RightSupply r with (nolock) where r.UserNo = @userid'
            + N' and (r.Supply_No = a.Supply_No or r.Supply_No = N''全部''))'
            + N' group by a.Purchase_ID, a.Manual_ID, a.Posted, a.Flag, a.Purch_Date, a.PostedDate, a.Input_Date,'
            + N' a.Supply_No, s.Supply_Abv, convert(varchar(500), a.Remark)'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql

        set @sql = N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' where state <> 1'
        exec sp_executesql @sql
        set @sql = N'update ' + @table + N' set state_code = ''finished'', state_text = N''已终结'''
            + N' where state_code is null and finished = 1'
        exec sp_executesql @sql

        if isnull(@orderby, '') <> ''
        begin
            -- Renumbered through negative numbers, so that no two rows hold one number meanwhile.
            set @sql = N'select a.id oldid, row_number() over (order by ' + @orderby + N', a.id) rn into #renumber'
                + N' from ' + @table + N' a;'
                + N' update t set id = -m.rn from ' + @table + N' t inner join #renumber m on m.oldid = t.id;'
                + N' drop table #renumber; update ' + @table + N' set id = -id'
            exec sp_executesql @sql
        end
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.manual_code, t.state, t.finished,
            t.supplier_code, t.supplier_name, t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount,
            t.state_code, t.state_text, t.print_times, t.remark'
    {{template "rpt_table_page" "t"}}
end
