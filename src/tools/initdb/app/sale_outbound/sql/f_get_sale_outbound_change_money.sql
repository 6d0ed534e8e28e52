create function {{.AppSchemaName}}.f_get_sale_outbound_change_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- Money let off is stored as negative fee rows: the result is positive.
    declare @amount decimal(18, 2)
    select @amount = -sum(amount) from dbo.Charges with (nolock)
    where DeliveryID = @BillID and posted = 1 and item = N'抹零'
    return isnull(@amount, 0)
end
