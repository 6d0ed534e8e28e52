create procedure {{.AppSchemaName}}.p_rpt_pf_receipt_sum_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The audited receipts of the period per customer, with one amount column per pay way.
    set nocount on
    declare @detail bit
    set @detail = 0
    {{template "receipt_report_body" .}}
end
