create procedure {{.AppSchemaName}}.p_rpt_wholesales_bill_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The posted wholesale outbound bills, one row per bill with its quantity, amount and tag-price
    -- amount.
    set nocount on
    {{template "wholesale_bill_list_declarations" .}}
    {{template "paged_report_tables" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        select @head = N'dbo.Delivery', @lines = N'dbo.DeliveryGoods', @bill = N'DeliveryID', @date = N'Delivery_Date',
            @price = N'UnitPrice', @type = 1
        {{template "wholesale_bill_list_body" .}}
    end

    {{template "wholesale_bill_list_page" .}}
end
