create procedure {{.AppSchemaName}}.p_company_receivable_check_list
    {{template "list_parameters" .}}
    @extra varchar(500) = '',
    @company_id varchar(20) = '',
    @customer_id varchar(20) = '',
    @date_begin varchar(20) = '',
    @date_end varchar(20) = '',
    @erp_version varchar(50) = ''
{{.WithEncryption}}
as
begin
    -- The ERP's account rows of the customer within the company, newest first; an empty date
    -- leaves its side open. @orderby and @extra are taken and not used.
    set nocount on

    declare @table nvarchar(300), @sql nvarchar(max), @page nvarchar(max)
    {{template "money_list_tag_check" .}}
    set @table = N'{{.RptSchemaName}}.' + quotename(N'r' + @rpttag)

    if @reset = 1
    begin
        {{template "drop_table_when_present" "@table"}}
        set @sql = N'create table ' + @table + N' (id int identity(1, 1) not null primary key, bill_type varchar(20), '
            + N'bill_id varchar(20), bill_date datetime, quantity int, amount decimal(18, 2))'
        exec sp_executesql @sql
        -- A new run starts at its first row, whatever offset came with it.
        set @offset = 0
        set @sql = N'insert into ' + @table + N' (bill_type, bill_id, bill_date, quantity, amount) '
            + N'select v.[Type], v.BillID, v.BillDate, v.Quantity, v.Amount from dbo.vCustomerAccount2 v '
            + N'where v.Customer_ID = @customer_id and v.Company_ID = @company_id'
            + case when isnull(@date_begin, '') = '' then N''
                else N' and datediff(day, convert(datetime, @date_begin, 120), v.BillDate) >= 0' end
            + case when isnull(@date_end, '') = '' then N''
                else N' and datediff(day, v.BillDate, convert(datetime, @date_end, 120)) >= 0' end
            + N' order by v.BillDate desc, v.BillID desc'
        exec sp_executesql @sql, N'@company_id varchar(20), @customer_id varchar(20), @date_begin varchar(20), @date_end varchar(20)',
            @company_id, @customer_id, @date_begin, @date_end
    end

    {{template "statement_list_page" ""}}
end
