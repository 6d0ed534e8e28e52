create procedure {{.AppSchemaName}}.p_shop_purchase_inbound_list
    {{template "shop_purchase_list_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    {{template "shop_purchase_list_body" .}}
end
