create procedure {{.AppSchemaName}}.p_goods_size_type_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The size types (each value once) of dbo.DictSizeType.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictSizeType', @dict_key = N'sizetypeid', @dict_distinct = 1
    {{template "goods_dict_second_list" .}}
end
