create procedure {{.AppSchemaName}}.p_shop_balance_list
    {{template "balance_list_parameters" .}}
{{.WithEncryption}}
as
begin
    -- One report row per gain/loss bill of the shops in kxrpt.r<tag> on a reset, numbered again
    -- in @orderby's order when one is asked for, then one page of it. A bill whose Posted is not
    -- set counts as unaudited.
    set nocount on

    {{template "balance_list_build" .}}
        {{template "balance_list_page" .}}
end
