create procedure {{.AppSchemaName}}.p_rpt_pf_receipt_sum_list
    {{template "list_parameters" .}}
    {{template "paged_report_parameters" .}}
    @region_id varchar(100) = '',
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The audited receipts of the period per customer, with one amount column per pay way.
    set nocount on
    declare @detail bit, @customer_id varchar(100)
    select @detail = 0, @customer_id = ''
    {{template "receipt_report_body" .}}
end
