create procedure {{.AppSchemaName}}.p_rpt_purchase_return_bill_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @supplier_id varchar(100) = '',
    @supplier_group_id varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- The audited purchase returns to suppliers (a table of that kind only), one row per bill with
    -- its quantity, amount and tag-price amount, as stored (positive).
    set nocount on
    {{template "wholesale_bill_list_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        select @head = N'dbo.PuReturn', @lines = N'dbo.PuReturnGoods', @bill = N'PuReturnID', @type = 0
        {{template "purchase_bill_list_body" .}}
    end

    {{template "purchase_bill_list_page" .}}
end
