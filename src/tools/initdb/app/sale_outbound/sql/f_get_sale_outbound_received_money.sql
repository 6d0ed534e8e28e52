create function {{.AppSchemaName}}.f_get_sale_outbound_received_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @amount decimal(18, 2)
    select @amount = sum(amount) from dbo.Payment with (nolock) where DeliveryID = @BillID and posted = 1
    return isnull(@amount, 0)
end
