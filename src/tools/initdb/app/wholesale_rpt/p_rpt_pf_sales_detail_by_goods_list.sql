create procedure {{.AppSchemaName}}.p_rpt_pf_sales_detail_by_goods_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Wholesale sales per goods, day and customer, with planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'goods_id varchar(100) null, goods_name varchar(100) null, customer_id varchar(100) null, customer_name varchar(100) null, bill_date varchar(100) null'
        set @keycols = N'goods_id, goods_name, customer_id, customer_name, bill_date'
        set @goods_keys = N'rtrim(g.Goods_No), rtrim(g.Goods_Name)'
        set @goods_keycols = N'goods_id, goods_name'
        {{template "sales_detail_bill_keys" .}}
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @wholesale = 1
        set @counts = 0
        set @order = case @order_type
            when 'bill_date_desc' then N't.bill_date desc'
            when 'goods_code_asc' then N't.goods_id'
            when 'goods_name_asc' then N't.goods_name'
            when 'customer_code_asc' then N't.customer_id'
            when 'customer_name_asc' then N't.customer_name'
            else N't.goods_id' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.goods_id, t.goods_id goods_code, t.goods_name, t.customer_id, t.customer_name, t.bill_date, {{template "sales_analyse_figures" .}}, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
