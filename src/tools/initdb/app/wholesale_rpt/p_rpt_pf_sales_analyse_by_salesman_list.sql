create procedure {{.AppSchemaName}}.p_rpt_pf_sales_analyse_by_salesman_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Net wholesale sales per salesman of the bills, with bill counts, planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'salesman_id varchar(100) null'
        set @keycols = N'salesman_id'
        set @skeys = N'rtrim(a.Saleman)'
        set @rkeys = N'rtrim(a.Saleman)'
        set @joins = N''
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @wholesale = 1
        set @counts = 1
        set @bill_keys = 1
        set @order = case @order_type
            {{template "sales_analyse_orders" .}}
            when 'salesman_code_asc' then N't.salesman_id'
            else N't.salesman_id' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.salesman_id, t.salesman_id salesman_code, t.salesman_id salesman_name, {{template "sales_analyse_figures" .}}, t.bill_count, t.return_bill_count, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
