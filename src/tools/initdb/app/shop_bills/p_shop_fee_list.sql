create procedure {{.AppSchemaName}}.p_shop_fee_list
    {{template "list_parameters" .}}{{template "list_filter_parameters" .}}
    @ignoreright bit = 0,
    @rawoutfields varchar(max) = '',
    @erp_version varchar(50) = '',
    @for_select bit = 0
{{.WithEncryption}}
as
begin
    -- The shop fee list: one report row per fee bill (ChargesEx) of a shop the user may see, within
    -- the user's position; with the fee item among the output, one amount column "_m_<item>_m_"
    -- per fee item of the listed bills.
    set nocount on

    {{template "money_column_declarations" .}}
    {{template "temp_name_check" "@shops"}}
    {{template "temp_name_check" "@feeitems"}}

    set @view_names = N',code,manual_code,shop_code,shop_name,bill_date,created_at,audited_at,fee_item,amount,state,remark,'
    set @list = case when isnull(@rawoutfields, '') = ''
        then N'a.code,a.manual_code,a.shop_code,a.shop_name,a.bill_date,a.amount,a."fee_item",a.state,a.created_at,a.audited_at,a.remark'
        else @rawoutfields end + N','
    set @money_column = N'fee_item'
    {{template "money_column_start" .}}
        set @sql = N'select a.Charge_No code, a.manual_id manual_code, convert(varchar(10), a.Charge_Date, 120) bill_date, '
            + N'convert(varchar(19), a.Input_Date, 120) created_at, convert(varchar(19), a.PostedDate, 120) audited_at, '
            + N'rtrim(a.Customer_ID) shop_code, c.Abbrev shop_name, isnull(cast(a.Posted as int), 0) state, '
            + N'isnull(rtrim(a.Item), '''') fee_item, a.Amount amount, cast(a.Remarks as varchar(500)) remark '
            + N'into ' + @temp + N' from dbo.ChargesEx a with (nolock) '
            + N'left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID where 1 = 1'
        {{template "list_filter_conditions" .}}
        if isnull(@ignoreright, 0) = 0
            set @sql = @sql + N' and {{template "shop_right_term" "a.Customer_ID"}}'
        {{template "bill_list_position_rule" .}}
        {{template "money_column_report" .}}
end
