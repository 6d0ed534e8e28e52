create procedure {{.AppSchemaName}}.p_rpt_pf_sales_analyse_by_customer_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Net wholesale sales per customer with their planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'customer_id varchar(100) null, customer_name varchar(100) null'
        set @keycols = N'customer_id, customer_name'
        set @skeys = N'rtrim(a.Customer_ID), ' + case when @customer_abbrev_as_name = 1 then N'rtrim(c.Abbrev)' else N'rtrim(c.Customer_Na)' end + N''
        set @rkeys = N'rtrim(a.Customer_ID), ' + case when @customer_abbrev_as_name = 1 then N'rtrim(c.Abbrev)' else N'rtrim(c.Customer_Na)' end + N''
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @wholesale = 1
        set @counts = 0
        set @bill_keys = 1
        set @order = case @order_type
            {{template "sales_analyse_orders" .}}
            when 'customer_code_asc' then N't.customer_id'
            when 'customer_name_asc' then N't.customer_name'
            else N't.customer_id' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.customer_id, t.customer_id customer_code, t.customer_name, {{template "sales_analyse_figures" .}}, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
