create procedure {{.AppSchemaName}}.p_rpt_wholesales_return_bill_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @version635 bit = 0,
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The posted customer returns, one row per bill at the settlement price; the lines are the
    -- receipt lines on 635 and the settlement lines on every other generation.
    set nocount on
    {{template "wholesale_bill_list_declarations" .}}
    declare @salesman_id varchar(100)
    set @salesman_id = ''
    {{template "paged_report_tables" .}}
    {{template "version635_from_erp_version" .}}

    if @reset = 1
    begin
        {{template "paged_report_reset" .}}
        select @head = N'dbo.PuReceipt', @bill = N'PuReceiptID', @date = N'Receipt_Date', @price = N'BalancePrice',
            @type = 3
        set @lines = case when @version635 = 1 then N'dbo.PuReceiptGoods' else N'dbo.PuReceiptSSGoods' end
        {{template "wholesale_bill_list_body" .}}
    end

    {{template "wholesale_bill_list_page" .}}
end
