create procedure {{.AppSchemaName}}.p_rpt_shop_bill_sales_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shops' audited retail bills, one row per bill with the quantity, takings and tag-price
    -- amount of the lines whose brand the user may see; a bill with no such line is no row.
    set nocount on
    declare @table nvarchar(300), @tmp nvarchar(300), @sql nvarchar(max), @page nvarchar(max),
        @dates nvarchar(max), @where nvarchar(max), @order nvarchar(max), @name nvarchar(50)
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key,
            bill_id varchar(100) null, bill_date varchar(100) null, shop_id varchar(100) null,
            shop_name varchar(200) null, shop_type varchar(20) null, vip_id varchar(100) null,
            sales_amount numeric(18, 2) null, cost_amount numeric(18, 2) null,
            unit_amount numeric(18, 2) null, quantity int null)'
        exec sp_executesql @sql
        {{template "paged_report_period" "a.CheckDate"}}
        set @name = case when @customer_abbrev_as_name = 1 then N'c.Abbrev' else N'c.Customer_Na' end
        set @where = N''{{template "list_filter_conditions" .}}
        if isnull(@keywords, '') <> ''
            set @where = @where + N' and (a.CheckID like ''%'' + @keywords + ''%'' or a.Customer_ID like ''%'' + @keywords + ''%''
                or c.Abbrev like ''%'' + @keywords + ''%'' or c.Customer_Na like ''%'' + @keywords + ''%'')'
        {{template "shop_mode_term" .}}
        set @order = case @order_type
            when 'sales_amount_desc' then N' order by sum(b.DiscountPrice * b.Quantity) desc'
            when 'sales_amount_asc' then N' order by sum(b.DiscountPrice * b.Quantity)'
            when 'sales_quantity_desc' then N' order by sum(b.Quantity) desc'
            when 'sales_quantity_asc' then N' order by sum(b.Quantity)'
            when 'shop_code_asc' then N' order by rtrim(a.Customer_ID)'
            when 'shop_name_asc' then N' order by rtrim(' + @name + N')'
            when 'bill_code_asc' then N' order by a.CheckID'
            when 'bill_date_asc' then N' order by convert(varchar(10), a.CheckDate, 120)'
            when 'bill_date_desc' then N' order by convert(varchar(10), a.CheckDate, 120) desc'
            else N'' end
        set @sql = N'insert into ' + @table + N' (bill_id, bill_date, shop_id, shop_name, shop_type, vip_id,
                quantity, sales_amount, unit_amount)
            select a.CheckID, convert(varchar(10), a.CheckDate, 120), rtrim(a.Customer_ID), rtrim(' + @name + N'),
                rtrim(c.Mathod), isnull(rtrim(a.Vip_Card), ''''), sum(b.Quantity), sum(b.DiscountPrice * b.Quantity),
                sum(g.UnitPrice * b.Quantity)
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer c with (nolock) on a.Customer_ID = c.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            left join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1 and {{template "retail_shop_right" "a.Customer_ID"}}
                and {{template "retail_brand_right" "g.Brand"}}' + @where + @dates + N'
            group by a.CheckID, convert(varchar(10), a.CheckDate, 120), rtrim(a.Customer_ID), rtrim(' + @name + N'),
                rtrim(c.Mathod), isnull(rtrim(a.Vip_Card), '''')' + @order + N'
            create index idx_bill_id on ' + @table + N' (bill_id)'
        exec sp_executesql @sql, N'@userid varchar(100), @keywords varchar(100), @billdate_begin varchar(10),
            @billdate_end varchar(10), {{template "list_filter_declarations" .}}',
            @userid, @keywords, @billdate_begin, @billdate_end, {{template "list_filter_arguments" .}}
    end

    -- The bill number once, as id; the row number as rptid and ordidx.
    set @page = N't.id rptid, t.id ordidx, t.shop_type tag, t.bill_id id, t.bill_id code, t.bill_date, t.vip_id,
        t.vip_id vip_code, t.quantity, t.shop_id, t.shop_id shop_code, t.shop_name, t.sales_amount, t.unit_amount,
        t.cost_amount, case when isnull(t.unit_amount, 0) = 0 then cast(0 as numeric(18, 2))
            else cast(t.sales_amount / t.unit_amount as numeric(18, 2)) end avg_discount'
    {{template "rpt_table_page" "t"}}
end
