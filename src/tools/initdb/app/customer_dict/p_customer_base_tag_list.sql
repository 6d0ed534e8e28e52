create procedure {{.AppSchemaName}}.p_customer_base_tag_list
    {{template "list_parameters" .}}
    @keywords varchar(100) = '',
    @name varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = ''
{{.WithEncryption}}
as
begin
    set nocount on
    declare @dict_table nvarchar(300), @page_lock nvarchar(20)
    set @dict_table = N'{{.AppSchemaName}}.customer_base_tag'
    set @page_lock = N''
    {{template "customer_base_dict_list" .}}
end
