create procedure {{.AppSchemaName}}.p_goods_base_property_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The goods properties of dbo.DictProperty.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictProperty', @dict_key = N'Property', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
