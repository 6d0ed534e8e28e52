create procedure {{.AppSchemaName}}.p_warehouse_pdstock_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The warehouse stocktaking list (PdStock of Type 1, the warehouses of the user's RightWare
    -- rows).
    set nocount on

    {{template "pdstock_list_body" .}}
end
