create procedure {{.AppSchemaName}}.p_payable_fee_list
    @userid varchar(100),
    @rpttag varchar(100),
    @offset int = 0,
    @limit int = 50,
    @reset bit = 1,
    @columns varchar(max) = '',
    @orderby varchar(max) = '',
    @keywords varchar(100) = '',
    @code varchar(100) = '',
    @supplier_id varchar(100) = '',
    @item_id varchar(100) = '',
    @state int = -1,
    @created_begin varchar(10) = '',
    @created_end varchar(10) = '',
    @bill_begin varchar(10) = '',
    @bill_end varchar(10) = ''
{{.WithEncryption}}
as
begin
    -- Newest entry first; the order of @orderby is not taken.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max), @daycol nvarchar(100), @position int,
        @resdata varchar(100)
    set @resdata = ''
    {{template "money_list_tag_check" .}}
    {{template "supplier_money_list_body" .}}
end
