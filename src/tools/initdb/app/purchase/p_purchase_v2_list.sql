create procedure {{.AppSchemaName}}.p_purchase_v2_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @for_select bit = 0,
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The purchase orders, one row per order, with what audited receipts and returns that name the
    -- order have received and sent back. @rawoutfields, @orderby, @columns and the id-table names
    -- come from the server (its column map, its own work tables); filter values are parameters.
    set nocount on
    declare @table nvarchar(300), @detail1 nvarchar(300), @detail2 nvarchar(300), @work nvarchar(300),
        @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max), @fields nvarchar(max),
        @received bit, @returned bit, @receivable bit
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @detail1 = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail1')
    set @detail2 = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail2')
    set @fields = case when isnull(@rawoutfields, '') = '' then N'a.code,a.manual_code,a.supplier_code,'
        + N'a.supplier_name,a.bill_date,a.quantity,a.amount,a."received_qty",a."returned_qty",a."receivable_qty",'
        + N'a.created_at,a.audited_at,a.state,a.finish_state,a.remark' else @rawoutfields end
    set @receivable = case when charindex(N'a."receivable_qty"', @fields) > 0 then 1 else 0 end
    set @received = case when charindex(N'a."received_qty"', @fields) > 0 or @receivable = 1 then 1 else 0 end
    set @returned = case when charindex(N'a."returned_qty"', @fields) > 0 or @receivable = 1 then 1 else 0 end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@detail1"}}
        {{template "drop_table_when_present" "@detail2"}}
        set @offset = 0

        set @where = N''
        {{- template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @where = @where + N' and exists (select 1 from dbo.RightSupply r with (nolock) where r.UserNo = @userid'
                + N' and (r.Supply_No = a.Supply_No or r.Supply_No = N''全部''))'

        -- A goods or brand filter limits the quantities to the matching lines.
        set @work = N'##' + replace(cast(newid() as varchar(40)), '-', '')
        set @sql = N'select a.Purchase_ID code, a.Manual_ID manual_code, convert(char(10), a.Purch_Date, 120) bill_date,'
            + N' convert(varchar(19), a.Input_Date, 120) created_at, convert(varchar(19), a.PostedDate, 120) audited_at,'
            + N' rtrim(a.Supply_No) supplier_code, s.Supply_Abv supplier_name, isnull(cast(a.Posted as int), 0) state,'
            + N' isnull(cast(a.Flag as int), 0) finish_state, sum(b.Quantity) quantity,'
            + N' isnull(sum(b.Price * b.Quantity), 0) amount, left(a.Remark, 500) remark,'
            + N' cast(0 as int) received_qty, cast(0 as int) returned_qty, cast(0 as int) receivable_qty'
            + N' into ' + quotename(@work)
            + N' from dbo.Purchase a with (nolock) left join dbo.PurchaseGoods b with (nolock) on b.Purchase_ID = a.Purchase_ID'
            + N' left join dbo.Supply s with (nolock) on s.Supply_No = a.Supply_No'
            + N' left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No where 1 = 1' + @where
            + N' group by a.Purchase_ID, a.Manual_ID, a.Purch_Date, a.Input_Date, a.PostedDate, a.Supply_No,'
            + N' s.Supply_Abv, a.Posted, a.Flag, left(a.Remark, 500)'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_code on ' + quotename(@work) + N' (code)'
        exec sp_executesql @sql

        if @received = 1
        begin
            set @sql = N'select o.code resid, r.PuReceiptID code, r.Manual_ID manual_code,'
                + N' convert(char(10), r.Receipt_Date, 120) bill_date, r.Warehouse_No warehouse_code,'
                + N' rtrim(r.Supply_No) supplier_code, sum(isnull(g.Quantity, 0)) qty into ' + @detail1
                + N' from ' + quotename(@work) + N' o inner join dbo.PuReceipt r with (nolock) on r.Purchase_ID = o.code'
                + N' and r.Posted = 1 and r.[Type] = 1'
                + N' left join dbo.PuReceiptGoods g with (nolock) on g.PuReceiptID = r.PuReceiptID'
                + N' group by o.code, r.PuReceiptID, r.Manual_ID, r.Receipt_Date, r.Warehouse_No, r.Supply_No'
                + N' order by o.code, r.PuReceiptID'
            exec sp_executesql @sql
            set @sql = N'update o set received_qty = d.qty from ' + quotename(@work) + N' o inner join'
                + N' (select resid, sum(qty) qty from ' + @detail1 + N' group by resid) d on d.resid = o.code'
            exec sp_executesql @sql
        end
        if @returned = 1
        begin
            set @sql = N'select o.code resid, r.PuReturnID code, r.Manual_ID manual_code,'
                + N' convert(char(10), r.Receipt_Date, 120) bill_date, r.Warehouse_No warehouse_code,'
                + N' rtrim(r.Supply_No) supplier_code, sum(isnull(g.Quantity, 0)) qty into ' + @detail2
                + N' from ' + quotename(@work) + N' o inner join dbo.PuReturn r with (nolock) on r.Purchase_ID = o.code'
                + N' and r.Posted = 1'
                + N' left join dbo.PuReturnGoods g with (nolock) on g.PuReturnID = r.PuReturnID'
                + N' group by o.code, r.PuReturnID, r.Manual_ID, r.Receipt_Date, r.Warehouse_No, r.Supply_No'
                + N' order by o.code, r.PuReturnID'
            exec sp_executesql @sql
            set @sql = N'update o set returned_qty = d.qty from ' + quotename(@work) + N' o inner join'
                + N' (select resid, sum(qty) qty from ' + @detail2 + N' group by resid) d on d.resid = o.code'
            exec sp_executesql @sql
        end
        if @receivable = 1
        begin
            set @sql = N'update ' + quotename(@work) + N' set receivable_qty = isnull(quantity, 0) - received_qty + returned_qty'
            exec sp_executesql @sql
        end

        if isnull(@orderby, '') = '' set @orderby = @fields
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.code resid, ' + @fields
            + N' into ' + @table + N' from ' + quotename(@work) + N' a'
        exec sp_executesql @sql
        set @sql = N'create index idx_id on ' + @table + N' (id)'
        exec sp_executesql @sql
        set @sql = N'drop table ' + quotename(@work)
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.id as ordidx, t.resid as id, ' + replace(@fields, N'a.', N't.')
    {{template "rpt_table_page" "t"}}
end
