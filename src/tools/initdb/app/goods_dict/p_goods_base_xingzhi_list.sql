create procedure {{.AppSchemaName}}.p_goods_base_xingzhi_list
    {{template "goods_dict_second_parameters" .}}
{{.WithEncryption}}
as
begin
    set nocount on
    -- The goods property kinds of dbo.DictXingzhi.
    declare @dict_table sysname, @dict_key sysname, @dict_distinct bit
    select @dict_table = N'DictXingzhi', @dict_key = N'Xingzhi', @dict_distinct = 0
    {{template "goods_dict_second_list" .}}
end
