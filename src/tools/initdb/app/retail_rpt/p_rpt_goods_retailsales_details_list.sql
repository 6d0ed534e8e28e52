create procedure {{.AppSchemaName}}.p_rpt_goods_retailsales_details_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @ignoreright bit = 0
{{.WithEncryption}}
as
begin
    -- Retail sales per goods, and beside it the bill-level table r<tag>_detail (goods, bill,
    -- price) that the totals and the drill-downs read; the bill-level table outlives the result
    -- table until the clean-up job. Every column of the page is in the result table, so each
    -- of them can order the rows.
    set nocount on

    declare @table nvarchar(300), @detail nvarchar(300), @sql nvarchar(max), @where nvarchar(max), @page nvarchar(max)
    {{template "rpttag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)
    set @detail = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag + N'_detail')

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        {{template "drop_table_when_present" "@detail"}}
        set @offset = 0
        set @sql = N'create table ' + @detail + N' (goods_code varchar(100) not null, bill_id varchar(100) not null,
            price decimal(18, 2) not null, unit_price decimal(18, 2) not null, quantity int not null,
            goods_name varchar(100) not null, bill_date varchar(100) not null,
            primary key (goods_code, bill_id, price))'
        exec sp_executesql @sql

        set @where = N''
        {{template "retail_bill_shop_right" .}}
        {{- template "list_filter_conditions" .}}

        set @sql = N'insert into ' + @detail + N' (goods_code, bill_id, bill_date, price, unit_price, goods_name, quantity)
            select b.Goods_No, a.CheckID, convert(varchar(10), a.CheckDate, 120), isnull(b.DiscountPrice, 0),
                isnull(g.UnitPrice, 0), isnull(g.Goods_Name, ''''), sum(isnull(b.Quantity, 0))
            from dbo.vn_Check a with (nolock)
            inner join dbo.Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
            inner join dbo.vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
            inner join dbo.Goods g with (nolock) on b.Goods_No = g.Goods_No
            where a.Posted = 1' + @where + N'
            group by b.Goods_No, a.CheckID, convert(varchar(10), a.CheckDate, 120), isnull(b.DiscountPrice, 0),
                isnull(g.UnitPrice, 0), isnull(g.Goods_Name, '''')'
        exec sp_executesql @sql, N'@userid varchar(100), {{template "list_filter_declarations" .}}',
            @userid, {{template "list_filter_arguments" .}}

        if isnull(@orderby, '') = '' set @orderby = N'a."goods_code"'
        set @sql = N'select row_number() over (order by ' + @orderby + N') id, a.*
            into ' + @table + N'
            from (select s.goods_code, s.goods_name, s.price, s.quantity, s.sales_amount, s.sales_amount received_amount,
                    v.avatar_url, v.mnemonic_code, v.brand_name brand, v.unit_price, v.unit_price * s.quantity unit_amount,
                    case when isnull(v.unit_price, 0) = 0 then 0 else cast(s.price / v.unit_price as decimal(18, 2)) end discount
                from (select rtrim(goods_code) goods_code, rtrim(goods_name) goods_name, sum(quantity) quantity,
                        sum(quantity * price) sales_amount,
                        case when sum(quantity) = 0 then 0 else cast(sum(quantity * price) / sum(quantity) as decimal(18, 2)) end price
                    from ' + @detail + N' group by rtrim(goods_code), rtrim(goods_name)) s
                left join {{.AppSchemaName}}.v_goods v on v.id = s.goods_code) a'
        exec sp_executesql @sql
    end

    set @page = N't.id rptid, t.goods_code id, t.id ordidx, t.goods_code, t.goods_name, t.price, t.quantity, t.sales_amount,
        t.received_amount, t.avatar_url, t.mnemonic_code, t.brand, t.discount, t.unit_price, t.unit_amount'
    {{template "rpt_table_page" "t"}}
end
