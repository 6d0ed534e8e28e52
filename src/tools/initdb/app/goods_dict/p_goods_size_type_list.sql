create procedure {{.AppSchemaName}}.p_goods_size_type_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = '',
    @for_select bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The size types (each value once) of dbo.DictSizeType.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictSizeType', @dict_key = N'sizetypeid', @dict_distinct = 1
    {{template "goods_dict_second_list" .}}
end
