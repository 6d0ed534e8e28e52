create procedure {{.AppSchemaName}}.p_goods_base_year_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The entries of dbo.DictYear, newest first.
    declare @dict_table sysname, @dict_key sysname, @dict_desc bit
    select @dict_table = N'DictYear', @dict_key = N'Year', @dict_desc = 1
    {{template "goods_dict_first_list" .}}
end
