create procedure {{.AppSchemaName}}.p_shop_pdstock_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = '',
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- The shop stocktaking list (PdStock of Type 2, the shops of the user's RightCust rows), the
    -- shop named as the site shows customers.
    set nocount on

    {{template "pdstock_list_body" .}}
end
