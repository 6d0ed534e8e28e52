create procedure {{.AppSchemaName}}.p_goods_base_newold_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The listing dates of dbo.DictNewold.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictNewold', @dict_key = N'Newold', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
