create procedure {{.AppSchemaName}}.p_goods_base_season_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    -- The entries of dbo.DictSeason, in key order.
    declare @dict_table sysname, @dict_key sysname, @dict_desc bit
    select @dict_table = N'DictSeason', @dict_key = N'Season', @dict_desc = 0
    {{template "goods_dict_first_list" .}}
end
