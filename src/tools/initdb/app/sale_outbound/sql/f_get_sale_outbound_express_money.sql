create function {{.AppSchemaName}}.f_get_sale_outbound_express_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @amount decimal(18, 2)
    select @amount = sum(amount) from dbo.Charges with (nolock)
    where DeliveryID = @BillID and Posted = 1 and item = N'快递费'
    return isnull(@amount, 0)
end
