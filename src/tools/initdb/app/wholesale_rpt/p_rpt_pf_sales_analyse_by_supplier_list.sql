create procedure {{.AppSchemaName}}.p_rpt_pf_sales_analyse_by_supplier_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- Net wholesale sales per supplier of the goods with their planned cost, gross profit and margin.
    set nocount on
    {{template "sales_analyse_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        set @keydefs = N'supplier_id varchar(100) null, supplier_name varchar(100) null'
        set @keycols = N'supplier_id, supplier_name'
        set @skeys = N'rtrim(s.Supply_No), rtrim(s.Supply_Na)'
        set @rkeys = N'rtrim(s.Supply_No), rtrim(s.Supply_Na)'
        set @joins = N'
            inner join dbo.Supply s with (nolock) on g.Supply_No = s.Supply_No'
        set @where = N''
        {{- template "list_filter_conditions" .}}
        set @wholesale = 1
        set @counts = 0
        set @order = case @order_type
            {{template "sales_analyse_orders" .}}
            when 'supplier_code_asc' then N't.supplier_id'
            when 'supplier_name_asc' then N't.supplier_name'
            else N't.supplier_id' end
        {{template "customer_return_lines" .}}
        {{template "sales_analyse_body" .}}
    end

    set @page = N't.id rptid, t.id, t.id ordidx, t.supplier_id, t.supplier_id supplier_code, t.supplier_name, {{template "sales_analyse_figures" .}}, {{template "sales_analyse_costs" .}}'
    {{template "rpt_table_page" "t"}}
end
