create procedure {{.AppSchemaName}}.p_order_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @exclude_ref_by_distribute bit = 0,
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    set nocount on
    -- The sales orders a user may see, one row per order, written into the report table of the
    -- tag and read page by page. Filter values reach the selection only as parameters of the
    -- dynamic statement; @columns and @orderby come from the server as quoted column names.
    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        if object_id(@table, N'U') is not null exec (N'drop table ' + @table)
        exec (N'create table ' + @table + N' (id int not null primary key, resid varchar(100), code varchar(100),'
            + N' state int default 0, finished bit default 0, print_times int default 0, quantity int default 0,'
            + N' amount decimal(18, 2) default 0, bill_date varchar(50), audit_time datetime, created_at varchar(50),'
            + N' customer_code varchar(100), customer_name varchar(100), salesman_name varchar(100),'
            + N' state_code varchar(100), state_text varchar(100), order_type varchar(100), cuser_code varchar(100),'
            + N' cuser_name varchar(100), remark varchar(500))')
        set @offset = 0

        set @sql = N'insert into ' + @table + N' (id, resid, code, state, finished, quantity, amount, bill_date,'
            + N' audit_time, created_at, customer_code, customer_name, salesman_name, order_type, cuser_code,'
            + N' cuser_name, remark) select row_number() over (order by a.Input_Date desc, a.OrderID desc),'
            + N' a.OrderID, a.OrderID, isnull(a.Posted, 0), isnull(a.Flag, 0), isnull(g.quantity, 0),'
            + N' isnull(g.amount, 0), convert(char(10), a.Order_Date, 120), a.PostedDate,'
            + N' convert(char(10), a.Input_Date, 120), rtrim(a.Customer_ID),'
            + N' case when @customer_abbrev_as_name = 1 then c.abbrev else c.Customer_Na end, rtrim(a.Saleman),'
            + N' a.[Type], rtrim(a.Operator), u.UserName, left(a.Remark, 500)'
            + N' from dbo.Orders a left join dbo.Customer c on c.Customer_ID = a.Customer_ID'
            + N' left join dbo.[Right] u on u.UserNo = a.Operator'
            + N' left join (select OrderID, sum(Quantity) quantity, sum(UnitPrice * Quantity) amount'
            + N' from dbo.OrderGoods group by OrderID) g on g.OrderID = a.OrderID where 1 = 1'
        {{- template "list_filter_conditions" .}}
        if @for = 'sale_distribute'
        begin
            -- Picking: audited orders that are not finished, whoever entered them.
            set @sql = @sql + N' and a.Posted = 1 and isnull(a.Flag, 0) = 0'
            if @exclude_ref_by_distribute = 1
                set @sql = @sql + N' and not exists (select 1 from dbo.Sorting s where s.OrderID = a.OrderID'
                    + N' and s.SortingID <> @exclude_sale_distribute_id)'
        end
        else
        begin
            select @position = position from {{.AppSchemaName}}.ztuser where id = @userid
            if @position = 1 set @sql = @sql + N' and a.Operator = @userid'
            if @position = 2
                set @sql = @sql + N' and (a.Operator = @userid or a.Operator in (select id from '
                    + N'{{.AppSchemaName}}.ztuser where superior_id = @userid))'
        end
        set @sql = @sql + N' and exists (select 1 from dbo.RightCust r where r.UserNo = @userid'
            + N' and (r.Customer_ID = a.Customer_ID or r.Customer_ID = ''全部''))'

        exec sp_executesql @sql,
            N'@userid varchar(100), @customer_abbrev_as_name bit, {{template "list_filter_declarations" .}}',
            @userid, @customer_abbrev_as_name, {{template "list_filter_arguments" .}}
        set @sql = N'create index ' + quotename(N'ix_r' + @rpttag + N'_resid') + N' on ' + @table + N' (resid)'
        exec (@sql)

        exec (N'update ' + @table + N' set state_code = ''draft'', state_text = ''草稿'' where state <> 1')
        exec (N'update ' + @table + N' set state_code = ''finished'', state_text = ''已终结'''
            + N' where state_code is null and finished = 1')

        if @orderby <> ''
        begin
            -- Renumbered through negative numbers, so that no two rows hold one number meanwhile.
            exec (N'select a.id oldid, row_number() over (order by ' + @orderby + N', a.id) rn into #renumber'
                + N' from ' + @table + N' a;'
                + N' update t set id = -m.rn from ' + @table + N' t inner join #renumber m on m.oldid = t.id;'
                + N' drop table #renumber')
            exec (N'update ' + @table + N' set id = -id')
        end
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.code, t.state, t.finished, t.customer_code,
            t.customer_name, t.salesman_name, t.bill_date, t.created_at, t.audit_time, t.quantity, t.amount,
            t.state_code, t.state_text, t.print_times, t.order_type, t.cuser_code, t.cuser_name, t.remark'
    {{template "rpt_table_page" "t"}}
end
