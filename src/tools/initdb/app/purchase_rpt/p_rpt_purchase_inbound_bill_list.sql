create procedure {{.AppSchemaName}}.p_rpt_purchase_inbound_bill_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @supplier_id varchar(100) = '',
    @supplier_group_id varchar(100) = ''
{{.WithEncryption}}
as
begin
    -- The audited warehouse purchase receipts from suppliers, one row per bill with its quantity,
    -- amount and tag-price amount.
    set nocount on
    {{template "wholesale_bill_list_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        select @head = N'dbo.PuReceipt', @lines = N'dbo.PuReceiptGoods', @bill = N'PuReceiptID', @type = 1
        {{template "purchase_bill_list_body" .}}
    end

    {{template "purchase_bill_list_page" .}}
end
