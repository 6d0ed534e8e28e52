create procedure {{.AppSchemaName}}.p_goods_base_manufacturer_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The manufacturers of dbo.DictManufacturer.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictManufacturer', @dict_key = N'Manufacturer', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
