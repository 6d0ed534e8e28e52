{{/*
Blocks of the receipt grid and the receipt report, whose procedures differ only in the picker flag
the grid takes. Nothing outside the blocks reaches a batch.
*/ -}}

{{- /* The parameters after the leading list parameters: the filters of the list, then the
procedure's own up to @erp_version (no comma after it). */ -}}
{{define "receipt_list_parameters"}}{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''{{end -}}

{{- /* One report row per customer receipt (Payment) of a customer the user may see, within the
user's position; with the pay way among the output, one amount column "_m_<pay way>_m_" per pay way
of the listed receipts. Then one page of the report. */ -}}
{{define "receipt_list_body"}}{{template "money_column_declarations" .}}
    {{template "temp_name_check" "@customers"}}
    {{template "temp_name_check" "@salesmans"}}
    {{template "temp_name_check" "@payways"}}

    set @view_names = N',code,manual_code,salesman_name,customer_code,customer_name,bill_date,amount,payway,state,created_at,audited_at,remark,'
    set @list = case when isnull(@rawoutfields, '') = ''
        then N'a.code,a.manual_code,a.salesman_name,a.customer_code,a.customer_name,a.bill_date,a.amount,a."payway",a.state,a.created_at,a.audited_at,a.remark'
        else @rawoutfields end + N','
    set @money_column = N'payway'
    {{template "money_column_start" .}}
        set @sql = N'select a.Payment_No code, a.Manual_ID manual_code, convert(varchar(10), a.Received_Date, 120) bill_date, '
            + N'rtrim(a.Saleman) salesman_name, convert(varchar(19), a.Input_Date, 120) created_at, '
            + N'convert(varchar(19), a.PostedDate, 120) audited_at, rtrim(a.Customer_ID) customer_code, '
            + N'ct.Abbrev customer_name, isnull(cast(a.Posted as int), 0) state, rtrim(isnull(a.Payment, '''')) payway, '
            + N'a.Amount amount, cast(a.Remarks as varchar(500)) remark '
            + N'into ' + @temp + N' from dbo.Payment a with (nolock) '
            + N'left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where 1 = 1'
        {{template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @sql = @sql + N' and {{template "shop_right_term" "a.Customer_ID"}}'
        {{template "bill_list_position_rule" .}}
        {{template "money_column_report" .}}{{end -}}
