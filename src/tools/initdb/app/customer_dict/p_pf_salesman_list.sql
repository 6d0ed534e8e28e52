create procedure {{.AppSchemaName}}.p_pf_salesman_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The wholesale salesmen of dbo.DictSaleman, in name order.
    declare @dict_table sysname, @dict_key sysname, @dict_desc bit
    select @dict_table = N'DictSaleman', @dict_key = N'Saleman', @dict_desc = 0
    {{template "goods_dict_first_list" .}}
end
