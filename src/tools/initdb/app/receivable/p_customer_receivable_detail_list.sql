create procedure {{.AppSchemaName}}.p_customer_receivable_detail_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- One customer's bills of a period for the bill-viewing mini-program, one report row per bill,
    -- newest audit first. Every caller value reaches the statements as a parameter and every table
    -- is named quoted. The days of the period count whole at both ends, as in the account summary.
    set nocount on

    declare @table nvarchar(300), @sorted nvarchar(300), @sortedname nvarchar(200), @sql nvarchar(max),
        @page nvarchar(max), @params nvarchar(max), @work varchar(100),
        @price nvarchar(50), @returns nvarchar(50), @self bit
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @params = N'{{template "list_filter_declarations" .}}'
    -- The goods lines of customer returns: the ERP generation "635" keeps them in PuReceiptGoods.
    set @returns = case when @erp_version = '635' then N'PuReceiptGoods' else N'PuReceiptSSGoods' end

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @offset = 0
        set @sql = N'create table ' + @table + N' (resid varchar(100), bill_type varchar(50), bill_date datetime, '
            + N'audit_date datetime, item varchar(50), remark varchar(500), quantity int, amount decimal(18, 2), '
            + N'nonqty int, color varchar(50), title_color varchar(50))'
        exec sp_executesql @sql

        if isnull(@customer_id, '') = ''
            raiserror(N'缺少customer_id参数', 16, 1) with nowait

        set @self = 0
        if exists (select 1 from dbo.Customer with (nolock)
                   where Customer_ID = @customer_id and Mathod in (N'自营', N'专柜'))
            set @self = 1

        if @self = 1
        begin
            -- A self-run shop or counter is charged at its tag price.
            select @price = case rtrim(DpPriceType)
                when N'吊牌价2' then N'DpPrice2' when N'吊牌价3' then N'DpPrice3' when N'吊牌价4' then N'DpPrice4'
                when N'吊牌价5' then N'DpPrice5' when N'吊牌价6' then N'DpPrice6' when N'吊牌价7' then N'DpPrice7'
                when N'吊牌价8' then N'DpPrice8' when N'吊牌价9' then N'DpPrice9' when N'吊牌价10' then N'DpPrice10'
                when N'吊牌价11' then N'DpPrice11' when N'吊牌价12' then N'DpPrice12' else N'UnitPrice' end
            from dbo.Customer with (nolock) where Customer_ID = @customer_id

            if isnull(@bill_type, '') = '' or @bill_type = N'出货'
            begin
                set @sql = N'insert into ' + @table + N' (resid, bill_type, bill_date, audit_date, item, remark, '
                    + N'quantity, amount, nonqty) '
                    + N'select a.DeliveryID, N''配货出货'', a.Delivery_Date, a.PostedDate, N''出货'', left(a.Remark, 200), '
                    + N'sum(isnull(b.Quantity, 0)), sum(isnull(g.' + @price + N', 0) * isnull(b.Quantity, 0)), 0 '
                    + N'from dbo.Delivery a with (nolock) '
                    + N'inner join dbo.DeliveryGoods b with (nolock) on b.DeliveryID = a.DeliveryID '
                    + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
                    + N'where a.Customer_ID = @customer_id and a.Posted = 1 and a.[Type] in (1, 2)'
                {{- template "list_filter_conditions" .Sets.Sales}}
                set @sql = @sql + N' group by a.DeliveryID, a.Delivery_Date, a.PostedDate, a.Remark'
                exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
            end

            if isnull(@bill_type, '') = '' or @bill_type = N'退货'
            begin
                set @sql = N'insert into ' + @table + N' (resid, bill_type, bill_date, audit_date, item, remark, '
                    + N'quantity, amount, nonqty) '
                    + N'select a.PureceiptID, N''退货'', a.Receipt_Date, a.PostedDate, N''退货'', left(a.Remark, 200), '
                    + N'sum(isnull(b.Quantity, 0)), sum(isnull(g.' + @price + N', 0) * isnull(b.Quantity, 0)), 0 '
                    + N'from dbo.Pureceipt a with (nolock) '
                    + N'inner join dbo.' + @returns + N' b with (nolock) on b.PureceiptID = a.PureceiptID '
                    + N'left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No '
                    + N'where a.Customer_ID = @customer_id and a.Posted = 1 and a.[Type] = 3'
                {{- template "list_filter_conditions" .Sets.Returns}}
                set @sql = @sql + N' group by a.PureceiptID, a.Receipt_Date, a.PostedDate, a.Remark'
                exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
            end
        end
        else
        begin
            -- The account rows of an ordinary customer.
            if @erp_version in ('635', '820')
            begin
                set @sql = N'insert into ' + @table + N' (resid, bill_type, bill_date, audit_date, item, remark, '
                    + N'quantity, amount, nonqty) '
                    + N'select rtrim(v.BillID), v.[Type], v.BillDate, v.BillDate, v.Item, left(v.Remark, 500), '
                    + N'v.quantity, v.amount, 0 from dbo.vCustomerAccount v where v.Customer_ID = @customer_id'
                {{- template "list_filter_conditions" .Sets.Account}}
                exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
            end
            else
            begin
                -- The ERP procedure fills a work table of this call with the period's bills.
                set @work = '##' + replace(cast(newid() as varchar(36)), '-', '')
                exec dbo.pn_GetCustomerHappenAmount @customer_id = @customer_id, @StartDate = @bill_begin,
                    @EndDate = @bill_end, @DataTable = @work
                set @sql = N'insert into ' + @table + N' (resid, bill_type, bill_date, audit_date, item, remark, '
                    + N'quantity, amount, nonqty) '
                    + N'select rtrim(v.BillID), v.[Type], v.BillDate, v.BillDate, v.Item, left(v.Remark, 500), '
                    + N'v.quantity, v.amount, 0 from ' + quotename(@work) + N' v where 1 = 1'
                {{- template "list_filter_conditions" .Sets.WorkTable}}
                exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
                set @sql = N'drop table ' + quotename(@work)
                exec sp_executesql @sql
                set @sql = N'create index idx_bill_type_resid on ' + @table + N' (bill_type, resid)'
                exec sp_executesql @sql
            end
        end

        -- With a goods number only the goods bills that hold it stay.
        if isnull(@goods_code, '') <> ''
        begin
            set @sql = N'delete t from ' + @table + N' t where t.bill_type in (N''费用'', N''零售费用'', N''回款'') '
                + N'or (t.bill_type in (N''出货'', N''批发'', N''配货出货'', N''仓库调出'') and not exists (select 1 '
                + N'from dbo.DeliveryGoods g with (nolock) where g.DeliveryID = t.resid and g.Goods_No = @goods_code)) '
                + N'or (t.bill_type in (N''退货'', N''仓库收退货'') and not exists (select 1 from dbo.' + @returns
                + N' g with (nolock) where g.PureceiptID = t.resid and g.Goods_No = @goods_code)) '
                + N'or (t.bill_type in (N''调出'', N''调入'', N''店铺调出'') and not exists (select 1 '
                + N'from dbo.ShopTOutGoods g with (nolock) where g.ShopTOutID = t.resid and g.Goods_No = @goods_code))'
            exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        end

        -- An ordinary customer's money rows show no quantity, and each bill its own posting time.
        if @self = 0
        begin
            set @sql = N'update t set nonqty = 1 from ' + @table + N' t '
                + N'where t.bill_type in (N''费用'', N''零售费用'', N''回款''); '
                + N'update t set audit_date = b.PostedDate from ' + @table + N' t inner join dbo.Delivery b '
                + N'with (nolock) on b.DeliveryID = t.resid where t.bill_type in (N''出货'', N''批发'', N''配货出货''); '
                + N'update t set audit_date = b.PostedDate from ' + @table + N' t inner join dbo.PuReceipt b '
                + N'with (nolock) on b.PuReceiptID = t.resid where t.bill_type = N''退货''; '
                + N'update t set audit_date = b.PostedDate from ' + @table + N' t inner join dbo.Payment b '
                + N'with (nolock) on b.Payment_No = t.resid where t.bill_type = N''回款''; '
                + N'update t set audit_date = b.PostedDate from ' + @table + N' t inner join dbo.Charges b '
                + N'with (nolock) on b.Charge_No = t.resid where t.bill_type = N''费用'''
            exec sp_executesql @sql
        end

        set @sql = N'update t set title_color = case when t.bill_type in (N''出货'', N''批发'', N''配货出货'') '
            + N'then ''#304ffe'' when t.bill_type = N''退货'' then ''#673ab7'' when t.bill_type = N''回款'' '
            + N'then ''#ff5252'' when t.bill_type = N''费用'' then ''#00796b'' end from ' + @table + N' t'
        exec sp_executesql @sql

        -- The rows numbered newest audit first into a copy that takes the report's name. The copy
        -- also keeps the customer, so that a run is paged only for the customer it was made for.
        set @sortedname = N'r' + @rpttag + N'_res'
        set @sorted = N'{{.RptSchemaName}}.' + quotename(@sortedname)
        {{template "drop_table_when_present" "@sorted"}}
        set @sql = N'create table ' + @sorted + N' (id int identity(1, 1) not null, resid varchar(100), '
            + N'bill_type varchar(50), bill_date datetime, audit_date datetime, item varchar(50), remark varchar(500), '
            + N'quantity int, amount decimal(18, 2), nonqty int, color varchar(50), title_color varchar(50), '
            + N'customer_id varchar(100))'
        exec sp_executesql @sql
        set @sql = N'insert into ' + @sorted + N' (resid, bill_type, bill_date, audit_date, item, remark, quantity, '
            + N'amount, nonqty, color, title_color, customer_id) select resid, bill_type, bill_date, audit_date, item, '
            + N'remark, quantity, amount, nonqty, color, title_color, @customer_id from ' + @table
            + N' order by audit_date desc, resid desc'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}
        set @sql = N'create index idx_id on ' + @sorted + N' (id); drop table ' + @table
        exec sp_executesql @sql
        set @sql = N'exec sp_rename ''{{.RptSchemaName}}.' + replace(@sortedname, N'''', N'''''') + N''', '''
            + replace(N'r' + @rpttag, N'''', N'''''') + N''', ''OBJECT'''
        exec sp_executesql @sql
    end

    set @page = N't.id as rptid, t.resid as id, t.id as ordidx, t.resid as code, t.nonqty, t.bill_type, '
        + N'convert(varchar(10), t.bill_date, 120) as bill_date, convert(varchar(19), t.audit_date, 120) as audit_date, '
        + N't.item, t.remark, t.quantity, t.amount, t.color, t.title_color'
    {{template "rpt_table_page" "t"}}
end
