create procedure {{.AppSchemaName}}.p_rpt_wholesales_bill_goods_track_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- One row per goods and price on each posted outbound bill and customer return, newest bill
    -- first; returns count negative. The return lines are the receipt lines on 635 and the
    -- settlement lines on every other generation.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @params nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @name nvarchar(100), @lines nvarchar(100)
    {{template "paged_report_tables" .}}
    {{template "version635_from_erp_version" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @tmp + N' (bill_type varchar(100) null, bill_id varchar(100) null,
            bill_date varchar(100) null, customer_id varchar(100) null, customer_name varchar(200) null,
            goods_id varchar(100) null, goods_name varchar(200) null, quantity int null, price numeric(18, 2) null,
            amount numeric(18, 2) null, remark varchar(100) null)'
        exec sp_executesql @sql
        set @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
        set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @params = N'{{template "list_filter_declarations" .}}'

        {{template "paged_report_period" "a.Delivery_Date"}}
        set @sql = N'insert into ' + @tmp + N' (bill_type, bill_id, bill_date, customer_id, customer_name, goods_id,
                goods_name, price, quantity, amount, remark)
            select N''出货'', a.DeliveryID, convert(varchar(10), a.Delivery_Date, 120), rtrim(a.Customer_ID), ' + @name + N',
                rtrim(b.Goods_No), g.Goods_Name, b.UnitPrice, sum(b.Quantity), sum(b.UnitPrice * b.Quantity), left(a.Remark, 100)
            from dbo.Delivery a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] in (1, 2)' + replace(@where, N'#bill#', N'DeliveryID') + @dates + N'
            group by a.DeliveryID, convert(varchar(10), a.Delivery_Date, 120), rtrim(a.Customer_ID), ' + @name + N',
                rtrim(b.Goods_No), g.Goods_Name, b.UnitPrice, left(a.Remark, 100)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}

        {{template "paged_report_period" "a.Receipt_Date"}}
        set @sql = N'insert into ' + @tmp + N' (bill_type, bill_id, bill_date, customer_id, customer_name, goods_id,
                goods_name, price, quantity, amount, remark)
            select N''退货'', a.PuReceiptID, convert(varchar(10), a.Receipt_Date, 120), rtrim(a.Customer_ID), ' + @name + N',
                rtrim(b.Goods_No), g.Goods_Name, b.BalancePrice, -sum(b.Quantity), -sum(b.BalancePrice * b.Quantity),
                left(a.Remark, 100)
            from dbo.PuReceipt a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join ' + @lines + N' b with (nolock) on a.PuReceiptID = b.PuReceiptID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and a.[Type] = 3 and {{template "wholesale_customer_term" .}}'
                + replace(@where, N'#bill#', N'PuReceiptID') + @dates + N'
            group by a.PuReceiptID, convert(varchar(10), a.Receipt_Date, 120), rtrim(a.Customer_ID), ' + @name + N',
                rtrim(b.Goods_No), g.Goods_Name, b.BalancePrice, left(a.Remark, 100)'
        exec sp_executesql @sql, @params, {{template "list_filter_arguments" .}}

        set @sql = N'create table ' + @table + N' (id int identity(1, 1) primary key, bill_type varchar(100) null,
                bill_id varchar(100) null, bill_date varchar(100) null, customer_id varchar(100) null,
                customer_name varchar(200) null, goods_id varchar(100) null, goods_name varchar(200) null,
                quantity int null, price numeric(18, 2) null, amount numeric(18, 2) null, remark varchar(100) null)
            insert into ' + @table + N' (bill_type, bill_id, bill_date, customer_id, customer_name, goods_id, goods_name,
                quantity, price, amount, remark)
            select bill_type, bill_id, bill_date, customer_id, customer_name, goods_id, goods_name, sum(quantity), price,
                sum(amount), remark
            from ' + @tmp + N'
            group by bill_type, bill_id, bill_date, customer_id, customer_name, goods_id, goods_name, price, remark
            order by bill_date desc, bill_id desc
            drop table ' + @tmp
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.bill_type, t.bill_id, t.bill_id bill_code,
        substring(t.bill_date, 3, 8) bill_date, t.customer_id, t.customer_id customer_code, t.customer_name, t.goods_id,
        t.goods_id goods_code, t.goods_name, t.price, t.quantity, t.amount, t.remark'
    {{template "rpt_table_page" "t"}}
end
