create procedure {{.AppSchemaName}}.p_receipt_list
    @userid varchar(100),
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @reset bit = 1,
    @columns varchar(max) = '',
    @orderby varchar(max) = '',{{template "list_filter_parameters" .}}
    @customer_abbrev_as_name bit = 0
{{.WithEncryption}}
as
begin
    -- Newest entry first; the order of @orderby is not taken.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @position int,
        @resdata varchar(100)
    set @resdata = ''
    {{template "money_list_tag_check" .}}
    {{template "customer_money_list_body" .}}
end
