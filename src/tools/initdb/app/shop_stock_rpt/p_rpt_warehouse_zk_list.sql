create procedure {{.AppSchemaName}}.p_rpt_warehouse_zk_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Every audited bill that moved one goods into or out of one warehouse in a period, per colour
    -- and size, colour, size or bill; increases positive, decreases negative.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @joins nvarchar(max),
        @stage nvarchar(300), @cells nvarchar(300), @n int, @k int, @defs nvarchar(max), @cols nvarchar(max),
        @sums nvarchar(max), @negs nvarchar(max), @params nvarchar(max), @kind nvarchar(max), @keys nvarchar(max),
        @order nvarchar(max), @lines nvarchar(100), @details nvarchar(100), @lineid nvarchar(100), @detailid nvarchar(100),
        @otype nvarchar(200), @label nvarchar(100), @head nvarchar(100), @headid nvarchar(100), @datecol nvarchar(100),
        @cond nvarchar(200), @code nvarchar(100), @name nvarchar(100), @partner nvarchar(300), @figures nvarchar(max)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @stage = N'##' + replace(cast(newid() as nvarchar(36)), N'-', N'')
        set @cells = @stage + N'v'
        {{template "size_count"}}
        select @k = 1, @defs = N'', @cols = N'', @sums = N'', @negs = N''
        while @k <= isnull(@n, 0)
        begin
            set @defs = @defs + N', s' + cast(@k as nvarchar(10)) + N' int null'
            set @cols = @cols + N', s' + cast(@k as nvarchar(10))
            set @sums = @sums + N', sum(d.S' + cast(@k as nvarchar(10)) + N')'
            set @negs = @negs + N', -sum(d.S' + cast(@k as nvarchar(10)) + N')'
            set @k = @k + 1
        end
        set @sql = N'create table ' + quotename(@stage) + N' (bill_date date null, otype varchar(100) null,
            bill_type varchar(100) null, item_label varchar(100) null, item_code varchar(100) null,
            item_name varchar(100) null, bill_code varchar(100) null, manual_code varchar(100) null,
            goods_no varchar(100) null, color_code varchar(100) null, cuser_code varchar(100) null,
            cuser_name varchar(100) null, remark varchar(500) null' + @defs + N')'
        exec sp_executesql @sql
        set @params = N'{{template "list_filter_declarations" .}}, @kind nvarchar(100), @label nvarchar(100)'
        set @keys = N'(bill_date, otype, bill_type, item_label, item_code, item_name, bill_code, manual_code, remark,
            goods_no, color_code, cuser_code, cuser_name' + @cols + N')'

        -- One insert per movement kind: its head a, lines b, colour rows d, the partner x.
        select @kind = N'厂家来货', @otype = N'N''增加''', @label = N'供应商', @head = N'dbo.Pureceipt', @headid = N'PureceiptID',
            @datecol = N'a.Receipt_Date', @cond = N' and a.[Type] = 1', @lines = N'dbo.PureceiptGoods',
            @lineid = N'PureceiptGoodsID', @details = N'dbo.PuReceiptDetail', @detailid = N'PuReceiptGoodsID',
            @code = N'a.Supply_No', @name = N'x.Supply_Abv',
            @partner = N' left join dbo.Supply x with (nolock) on a.Supply_No = x.Supply_No', @figures = @sums
        {{template "zk_kind_insert" .}}
        select @kind = N'仓库调入', @label = N'调出仓库', @cond = N' and a.[Type] = 2', @code = N'a.FmWarehouse_No',
            @name = N'x.Warehouse_Na', @partner = N' left join dbo.Warehouse x with (nolock) on a.FmWarehouse_No = x.Warehouse_No'
        {{template "zk_kind_insert" .}}
        -- Returns received from shops: the receipt lines on 635, the settlement lines on the others.
        select @kind = N'仓库收退货', @label = N'店铺', @cond = N' and a.[Type] = 3', @code = N'a.Customer_ID',
            @name = N'x.Abbrev', @partner = N' left join dbo.Customer x with (nolock) on a.Customer_ID = x.Customer_ID'
        if isnull(@erp_version, '') <> '635'
            select @lines = N'dbo.PuReceiptSSGoods', @lineid = N'PuReceiptSSGoodsID', @details = N'dbo.PuReceiptSSDetail',
                @detailid = N'PuReceiptSSGoodsID'
        {{template "zk_kind_insert" .}}
        select @kind = N'仓库出货', @otype = N'N''减少''', @head = N'dbo.Delivery', @headid = N'DeliveryID',
            @datecol = N'a.Delivery_Date', @cond = N' and a.[Type] in (1, 2)', @lines = N'dbo.DeliveryGoods',
            @lineid = N'DeliveryGoodsID', @details = N'dbo.DeliveryDetail', @detailid = N'DeliveryGoodsID', @figures = @negs
        {{template "zk_kind_insert" .}}
        select @kind = N'仓库调出', @label = N'调入仓库', @cond = N' and a.[Type] = 3', @code = N'a.ToWarehouse_No',
            @name = N'x.Warehouse_Na', @partner = N' left join dbo.Warehouse x with (nolock) on a.ToWarehouse_No = x.Warehouse_No'
        {{template "zk_kind_insert" .}}
        select @kind = N'采购退货', @label = N'供应商', @head = N'dbo.PuReturn', @headid = N'PuReturnID',
            @datecol = N'a.Receipt_Date', @cond = N'', @lines = N'dbo.PuReturnGoods', @lineid = N'PuReturnGoodsID',
            @details = N'dbo.PuReturnDetail', @detailid = N'PuReturnGoodsID', @code = N'a.Supply_No',
            @name = N'x.Supply_Abv', @partner = N' left join dbo.Supply x with (nolock) on a.Supply_No = x.Supply_No'
        {{template "zk_kind_insert" .}}
        -- A gain adds and a loss takes away: the kind follows the sign of the bill's quantities,
        -- which stand in the card as they are.
        select @kind = N'仓库损益', @otype = N'case when sum(b.Quantity) < 0 then N''减少'' else N''增加'' end',
            @label = N'', @head = N'dbo.Balance', @headid = N'BalanceID', @datecol = N'a.Balance_Date', @cond = N'',
            @lines = N'dbo.BalanceGoods', @lineid = N'BalanceGoodsID', @details = N'dbo.BalanceDetail',
            @detailid = N'BalanceGoodsID', @code = N'''''', @name = N'''''', @partner = N'', @figures = @sums
        {{template "zk_kind_insert" .}}

        exec {{.AppSchemaName}}.p_col_data_from_size @RowTable = @stage, @ColTable = @cells
        set @sql = N'drop table ' + quotename(@stage)
        exec sp_executesql @sql

        set @keys = N'v.bill_date, v.otype, v.bill_type, v.item_code, v.item_name, v.item_label, v.bill_code,
            v.manual_code, v.remark, v.cuser_code, v.cuser_name'
        set @order = N'v.bill_date, cast(v.bill_type as varchar(100))'
        if @sum_mode in ('0', '1')
            select @keys = @keys + N', v.color_code, c.color', @order = @order + N', v.color_code'
        if @sum_mode in ('0', '2')
            select @keys = @keys + N', v.[size], z.DisplayIndex', @order = @order + N', z.DisplayIndex'
        set @sql = N'select cast(row_number() over (order by ' + @order + N') as bigint) id,
                convert(varchar(10), v.bill_date, 120) bill_date, v.otype, v.bill_type, v.item_label,
                rtrim(v.item_code) item_code, rtrim(v.item_name) item_name, v.bill_code, v.manual_code, v.remark,
                v.cuser_code, v.cuser_name'
            + case when @sum_mode in ('0', '1') then N', rtrim(v.color_code) color_code, c.color color_name' else N'' end
            + case when @sum_mode in ('0', '2') then N', rtrim(v.[size]) [size], z.DisplayIndex size_ordidx' else N'' end + N',
                sum(v.quantity) quantity
            into ' + @table + N'
            from ' + quotename(@cells) + N' v
            left join dbo.Goods g with (nolock) on v.goods_no = g.Goods_No
            left join dbo.DictSize z with (nolock) on z.Size_Class = g.Size_Class and z.[size] = v.[size]
            left join dbo.vGoodsColor c with (nolock) on c.Goods_No = v.goods_no and c.ColorID = v.color_code
            group by ' + @keys + N'
            drop table ' + quotename(@cells)
        exec sp_executesql @sql
    end

    set @joins = N''
    set @page = N't.id rptid, t.id ordidx, t.*'
    {{template "shop_report_page" "t"}}
end
