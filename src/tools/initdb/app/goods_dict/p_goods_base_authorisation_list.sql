create procedure {{.AppSchemaName}}.p_goods_base_authorisation_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The goods authorisations of dbo.DictAuthorisation.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictAuthorisation', @dict_key = N'Authorisation', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
