create function {{.AppSchemaName}}.f_get_customer_nonreceipt_days(@CustomerID varchar(100), @EndDate varchar(20) = '')
returns int
{{.WithEncryption}}
as
begin
    declare @end datetime, @last datetime
    if isnull(@EndDate, '') = ''
        set @end = getdate()
    else
        set @end = convert(datetime, @EndDate, 120)

    select @last = max(Received_Date)
    from dbo.Payment with (nolock)
    where Customer_ID = @CustomerID and Posted = 1

    return datediff(day, @last, @end)
end
