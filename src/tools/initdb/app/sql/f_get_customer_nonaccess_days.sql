create function {{.AppSchemaName}}.f_get_customer_nonaccess_days(@CustomerID varchar(100), @EndDate varchar(20) = '')
returns int
{{.WithEncryption}}
as
begin
    declare @end datetime, @last datetime
    if isnull(@EndDate, '') = ''
        set @end = getdate()
    else
        set @end = convert(datetime, @EndDate, 120)

    -- The end date does not limit the deliveries: one after it gives a negative count.
    select @last = max(Delivery_Date)
    from dbo.Delivery with (nolock)
    where Customer_ID = @CustomerID and Posted = 1 and [Type] = 1

    return datediff(day, @last, @end)
end
