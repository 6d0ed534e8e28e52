create procedure {{.AppSchemaName}}.p_goods_base_reserve1_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The discount classes of dbo.DictReserve1.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictReserve1', @dict_key = N'Reserve1', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
