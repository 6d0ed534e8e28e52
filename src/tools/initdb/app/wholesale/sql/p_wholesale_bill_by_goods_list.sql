create procedure {{.AppSchemaName}}.p_wholesale_bill_by_goods_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @extra varchar(500) = '',
    @order_type varchar(250) = '',
    @version635 bit = 0,
    {{template "wholesale_kind_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The goods lines of sale outbound, distribution and customer return bills, one report row per
    -- bill, goods, colour, price and size (through the ERP's p_GetColDataFromSize). Return lines
    -- count negative. Lines of audited bills are always kept; drafts only when asked for.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @position int, @name_col nvarchar(50), @filter nvarchar(max), @kind nvarchar(max), @n int,
        @sizes nvarchar(max), @sums nvarchar(max), @collect nvarchar(100), @staging nvarchar(100),
        @bysize nvarchar(100), @k int

    {{template "rpttag_check" .}}
    if isnull(@erp_version, '') <> ''
        set @version635 = case when @erp_version = '635' then 1 else 0 end
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @name_col = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0

        {{template "size_count"}}
        set @n = isnull(@n, 0)
        set @sizes = N''
        set @sums = N''
        set @k = 1
        while @k <= @n
        begin
            set @sizes = @sizes + N', S' + cast(@k as nvarchar(10)) + N' int null'
            set @sums = @sums + N', {sign}sum(d.S' + cast(@k as nvarchar(10)) + N')'
            set @k = @k + 1
        end

        set @collect = N'##' + replace(cast(newid() as nvarchar(50)), N'-', N'')
        set @staging = N'##' + replace(cast(newid() as nvarchar(50)), N'-', N'')
        set @bysize = N'##' + replace(cast(newid() as nvarchar(50)), N'-', N'')
        set @sql = N'create table ' + quotename(@collect) + N' (
                bill_id varchar(100) null, Goods_No varchar(100) null, color_id varchar(100) null,
                price decimal(18,2) null, state int not null default 0, bill_date datetime null,
                audit_time datetime null, bill_type varchar(100) null, bill_type_name varchar(100) null,
                customer_code varchar(100) null, customer_name varchar(200) null,
                warehouse_code varchar(100) null, warehouse_name varchar(200) null,
                salesman_code varchar(100) null, salesman_name varchar(200) null, remark varchar(300) null'
            + @sizes + N');
            create table ' + quotename(@staging) + N' (
                bill_id varchar(100) null, Goods_No varchar(100) null, color_id varchar(100) null,
                price decimal(18,2) null, state int not null default 0, bill_date datetime null,
                audit_time datetime null, bill_type varchar(100) null, bill_type_name varchar(100) null,
                customer_code varchar(100) null, customer_name varchar(200) null,
                warehouse_code varchar(100) null, warehouse_name varchar(200) null,
                salesman_code varchar(100) null, salesman_name varchar(200) null, remark varchar(300) null'
            + @sizes + N')'
        exec sp_executesql @sql

        select @position = [position] from {{.AppSchemaName}}.ztuser where id = @userid

        set @filter = N''
        if isnull(@keywords, '') <> ''
            set @filter = @filter + N' and (a.{id_col} like ''%'' + @keywords + ''%''
                or a.Warehouse_No like ''%'' + @keywords + ''%'' or a.Customer_ID like ''%'' + @keywords + ''%''
                or isnull(c.Abbrev, '''') like ''%'' + @keywords + ''%''
                or isnull(c.Customer_Na, '''') like ''%'' + @keywords + ''%'')'
        if isnull(@goods_code, '') <> ''
            set @filter = @filter + N' and b.Goods_No like ''%'' + @goods_code + ''%'''
        if isnull(@goods_name, '') <> ''
            set @filter = @filter + N' and g.Goods_Name like ''%'' + @goods_name + ''%'''
        if isnull(@warehouse_id, '') <> ''
            set @filter = @filter + N' and a.Warehouse_No = @warehouse_id'
        if isnull(@customer_id, '') <> ''
            set @filter = @filter + N' and a.Customer_ID = @customer_id'
        if isnull(@salesman_id, '') <> ''
            set @filter = @filter + N' and a.Saleman = @salesman_id'
        if isnull(@billdate_begin, '') <> ''
            set @filter = @filter + N' and a.{date} >= convert(datetime, left(@billdate_begin, 10), 120)'
        if isnull(@billdate_end, '') <> ''
            set @filter = @filter + N' and a.{date} < dateadd(day, 1, convert(datetime, left(@billdate_end, 10), 120))'
        if @position = 1
            set @filter = @filter + N' and a.Operator = @userid'
        else if @position = 2
            set @filter = @filter + N' and (a.Operator = @userid or a.Operator in
                (select u.id from {{.AppSchemaName}}.ztuser u where u.superior_id = @userid))'
        set @params = N'@userid varchar(100), {{template "list_filter_declarations" .}}'

        set @kind = N'insert into {into} select a.{id_col}, rtrim(b.Goods_No), d.ColorID, b.{price},
                isnull(a.Posted, 0), a.{date}, a.PostedDate, {type}, {type_name}, rtrim(a.Customer_ID),
                max(' + @name_col + N'), rtrim(a.Warehouse_No), max(w.Warehouse_Na), a.Saleman, a.Saleman,
                left(a.Remark, 300)' + @sums + N'
            from dbo.{header} a {hint}
            inner join dbo.{goods} b {hint} on b.{id_col} = a.{id_col}
            inner join dbo.{detail} d {hint} on d.{key} = b.{key}
            inner join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No
            left join dbo.Warehouse w with (nolock) on w.Warehouse_No = a.Warehouse_No
            left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
            where 1 = 1 {kind_cond}' + @filter + N'
            group by a.{id_col}, b.Goods_No, d.ColorID, b.{price}, a.Posted, a.{date}, a.PostedDate,
                a.Customer_ID, a.Warehouse_No, a.Saleman, a.Remark'

        if @_bt_sale_outbound = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{into}', quotename(@collect)), N'{id_col}', N'DeliveryID'), N'{price}', N'UnitPrice'),
                N'{date}', N'Delivery_Date'), N'{type}', N'''sale_outbound'''), N'{type_name}', N'N''销售出库'''),
                N'{header}', N'Delivery'), N'{goods}', N'DeliveryGoods'), N'{detail}', N'DeliveryDetail'),
                N'{key}', N'DeliveryGoodsID'), N'{hint}', N'with (nolock)'), N'{kind_cond}', N'and a.[Type] in (1, 2)')
            set @sql = replace(@sql, N'{sign}', N'')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end
        if @_bt_sale_distribute = 1
        begin
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{into}', quotename(@collect)), N'{id_col}', N'SortingID'), N'{price}', N'UnitPrice'),
                N'{date}', N'Sorting_Date'), N'{type}', N'''sale_distribute'''), N'{type_name}', N'N''仓库配货'''),
                N'{header}', N'Sorting'), N'{goods}', N'SortingGoods'), N'{detail}', N'SortingDetail'),
                N'{key}', N'SortingGoodsID'), N'{hint}', N'with (nolock)'), N'{kind_cond}', N'')
            set @sql = replace(@sql, N'{sign}', N'')
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end
        if @_bt_sale_inbound_return = 1
        begin
            -- Return lines go through the staging table with their sizes negated.
            set @sql = replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                @kind, N'{into}', quotename(@staging)), N'{id_col}', N'PuReceiptID'), N'{price}', N'BalancePrice'),
                N'{date}', N'Receipt_Date'), N'{type}', N'''sale_inbound_return'''), N'{type_name}', N'N''销售退货'''),
                N'{header}', N'Pureceipt'), N'{hint}', N''), N'{kind_cond}', N'and a.[Type] = 3'), N'{sign}', N'-'),
                N'{goods}', case when @version635 = 1 then N'PuReceiptGoods' else N'PuReceiptSSGoods' end)
            set @sql = replace(replace(@sql, N'{detail}', case when @version635 = 1 then N'PuReceiptDetail' else N'PuReceiptSSDetail' end),
                N'{key}', case when @version635 = 1 then N'PuReceiptGoodsID' else N'PuReceiptSSGoodsID' end)
            set @sql = @sql + N'; insert into ' + quotename(@collect) + N' select * from ' + quotename(@staging)
            exec sp_executesql @sql, @params, @userid, {{template "list_filter_arguments" .}}
        end

        if @_bs_draft = 0
        begin
            set @sql = N'delete from ' + quotename(@collect) + N' where state = 0'
            exec sp_executesql @sql
        end

        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @collect, @ColTable = @bysize

        -- Sizes a line does not hold give no row.
        set @sql = N'create table ' + @table + N' (
                id int identity(1,1) not null primary key,
                bill_id varchar(100) null, goods_code varchar(100) null, color_id varchar(100) null,
                price decimal(18,2) null, state int null, bill_date datetime null, audit_time datetime null,
                bill_type varchar(100) null, bill_type_name varchar(100) null,
                customer_code varchar(100) null, customer_name varchar(200) null,
                warehouse_code varchar(100) null, warehouse_name varchar(200) null,
                salesman_code varchar(100) null, salesman_name varchar(200) null, remark varchar(300) null,
                size varchar(50) null, quantity int null, amount decimal(18,2) null);
            insert into ' + @table + N' (bill_id, goods_code, color_id, price, state, bill_date, audit_time,
                bill_type, bill_type_name, customer_code, customer_name, warehouse_code, warehouse_name,
                salesman_code, salesman_name, remark, size, quantity, amount)
            select bill_id, rtrim(Goods_No), color_id, price, state, bill_date, audit_time, bill_type, bill_type_name,
                customer_code, customer_name, warehouse_code, warehouse_name, salesman_code, salesman_name, remark,
                [size], quantity, price * quantity
            from ' + quotename(@bysize) + N' where isnull(quantity, 0) <> 0
            order by bill_date desc, bill_id desc, Goods_No asc;
            create index ix_bill_id on ' + @table + N' (bill_id);
            create index ix_goods_code on ' + @table + N' (goods_code);
            drop table ' + quotename(@bysize) + N';
            drop table ' + quotename(@staging) + N';
            drop table ' + quotename(@collect)
        exec sp_executesql @sql
    end

    if object_id(@table, N'U') is null
    begin
        raiserror(N'报表数据不存在或已过期，请重新查询', 16, 1)
        return
    end
    if @limit < 0
        set @limit = 999999999

    -- The page's rows first, then the goods, colour and picture of those rows only.
    set @page = N'select t.id as rptid, t.id as ordidx, t.bill_id as id, t.bill_id as bill_code,
            t.bill_type, t.bill_type_name, substring(convert(varchar(10), t.bill_date, 120), 6, 5) as bill_date,
            convert(varchar(10), t.bill_date, 120) as bill_time, t.audit_time, t.goods_code, t.color_id, t.size,
            t.price, t.quantity, t.amount, t.warehouse_code, t.warehouse_name, t.customer_code, t.customer_name,
            t.salesman_code, t.salesman_name, t.state, t.remark, gc.color as color_name,
            rtrim(g.Goods_Name) as goods_name, rtrim(g.Category) as category_name, rtrim(g.Season) as season_name,
            rtrim(g.Brand) as brand_name, ag.avatar_url
        from (select top (@limit) * from ' + @table + N' where id > @offset order by id) t
        left join dbo.Goods g with (nolock) on g.Goods_No = t.goods_code
        left join dbo.vgoodscolor gc on gc.goods_no = t.goods_code and gc.colorid = t.color_id
        left join {{.AppSchemaName}}.goods ag with (nolock) on ag.id = t.goods_code'
    {{template "rpt_page_select" .}}
end
