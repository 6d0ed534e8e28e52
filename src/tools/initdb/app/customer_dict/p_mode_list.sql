create procedure {{.AppSchemaName}}.p_mode_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The trading modes of dbo.DictMode.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictMode', @dict_key = N'Mode', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
