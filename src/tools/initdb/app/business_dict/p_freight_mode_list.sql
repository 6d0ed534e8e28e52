create procedure {{.AppSchemaName}}.p_freight_mode_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The names of dbo.DictFreightMode, in ascending order.
    declare @dict_table sysname, @dict_key sysname, @dict_desc bit
    select @dict_table = N'DictFreightMode', @dict_key = N'FreightMode', @dict_desc = 0
    {{template "goods_dict_first_list" .}}
end
