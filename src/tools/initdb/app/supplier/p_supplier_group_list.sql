create procedure {{.AppSchemaName}}.p_supplier_group_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The supplier groups of dbo.DictGroup, in name order.
    declare @dict_table sysname, @dict_key sysname, @dict_desc bit
    select @dict_table = N'DictGroup', @dict_key = N'Group', @dict_desc = 0
    {{template "goods_dict_first_list" .}}
end
