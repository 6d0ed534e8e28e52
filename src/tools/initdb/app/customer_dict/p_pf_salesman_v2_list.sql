create procedure {{.AppSchemaName}}.p_pf_salesman_v2_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The wholesale salesmen of dbo.DictSaleman.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictSaleman', @dict_key = N'Saleman', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
