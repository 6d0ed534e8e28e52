create procedure {{.AppSchemaName}}.p_warehouse_moveout_cmd_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The transfer notice list: one report row per notice (Applyout) in kxrpt.r<tag> on a reset,
    -- then one page of it. With @for 'warehouse_moveout' it offers the audited notices that no
    -- transfer-out takes up yet.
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
            + N'state int not null default 0, moveout_code varchar(100), moveout_state int not null default 0, '
            + N'quantity int not null default 0, amount decimal(18, 2) not null default 0, bill_date varchar(50), '
            + N'audit_time datetime, created_at varchar(50), out_warehouse_code varchar(100), '
            + N'out_warehouse_name varchar(100), in_warehouse_code varchar(100), in_warehouse_name varchar(100), '
            + N'state_code varchar(100), state_text varchar(100), outbound_mode varchar(100), '
            + N'cuser_code varchar(100), cuser_name varchar(100), remark varchar(500))'
        exec sp_executesql @sql

        select @position = position from {{.AppSchemaName}}.ztuser where id = @userid

        set @sql = N'insert into ' + @table + N' (resid, state, quantity, amount, bill_date, audit_time, '
            + N'created_at, out_warehouse_code, out_warehouse_name, in_warehouse_code, in_warehouse_name, '
            + N'outbound_mode, cuser_code, cuser_name, remark) '
            + N'select a.ApplyoutID, isnull(cast(a.Posted as int), 0), isnull(g.quantity, 0), '
            + N'isnull(g.amount, 0), convert(varchar(10), a.Esti_Date, 120), a.PostedDate, '
            + N'convert(varchar(10), a.Input_Date, 120), rtrim(a.ToutWarehouse_No), w.Warehouse_Na, '
            + N'rtrim(a.TinWarehouse_No), tw.Warehouse_Na, isnull(a.[Mode], ''''), '
            + N'rtrim(a.Operator), r.UserName, left(a.Remark, 500) '
            + N'from dbo.Applyout a with (nolock) '
            + N'left join (select ApplyoutID, sum(isnull(Quantity, 0)) quantity, '
            + N'sum(isnull(Quantity, 0) * isnull(BalancePrice, 0)) amount from dbo.ApplyoutGoods with (nolock) '
            + N'group by ApplyoutID) g on g.ApplyoutID = a.ApplyoutID '
            + N'left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.ToutWarehouse_No '
            + N'left join dbo.Warehouse tw with (nolock) on tw.Warehouse_No = a.TinWarehouse_No '
            + N'left join dbo.[Right] r with (nolock) on r.UserNo = a.Operator '
            + N'where exists (select 1 from dbo.RightWare rw where rw.UserNo = @userid '
            + N'and (rw.Warehouse_No = a.ToutWarehouse_No or rw.Warehouse_No = N''全部''))'
        {{template "list_filter_conditions" .}}
        if @for = 'warehouse_moveout'
            set @sql = @sql + N' and a.Posted = 1 and isnull(a.Flag, 0) = 0 and not exists (select 1 from dbo.Delivery d '
                + N'where d.ApplyoutID = a.ApplyoutID and (isnull(@exclude_warehouse_moveout_id, '''') = '''' '
                + N'or d.DeliveryID <> @exclude_warehouse_moveout_id)) and exists (select 1 from dbo.RightWare rw '
                + N'where rw.UserNo = @userid and (rw.Warehouse_No = a.TinWarehouse_No or rw.Warehouse_No = N''全部''))'
        else
        begin
            {{template "bill_list_position_rule" .}}
        end
        set @sql = @sql + N' order by a.Input_Date desc, a.ApplyoutID desc'

        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'
        exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}

        set @sql = N'create index idx_resid on ' + @table + N' (resid)'
        exec sp_executesql @sql
        set @sql = N'update t set t.moveout_code = d.DeliveryID, t.moveout_state = isnull(cast(d.Posted as int), 0) '
            + N'from ' + @table + N' t inner join dbo.Delivery d with (nolock) on d.ApplyoutID = t.resid; '
            + N'update ' + @table + N' set state_code = ''draft'', state_text = N''草稿'' '
            + N'where isnull(state_code, '''') = '''' and state <> 1'
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, t.state, '
        + N't.out_warehouse_code, t.out_warehouse_name, t.in_warehouse_code, t.in_warehouse_name, '
        + N't.bill_date, t.created_at, t.audit_time, t.quantity, t.amount, t.state_code, t.state_text, '
        + N't.moveout_code, t.moveout_state, t.outbound_mode, t.remark, t.cuser_code, t.cuser_name'
    {{template "rpt_table_page" "t"}}
end
