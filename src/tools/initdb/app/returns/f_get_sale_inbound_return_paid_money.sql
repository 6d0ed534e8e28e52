create function {{.AppSchemaName}}.f_get_sale_inbound_return_paid_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- The money refunded on a customer return: refunds are stored as negative receipts.
    declare @amount decimal(18, 2)
    select @amount = -sum(isnull(Amount, 0)) from dbo.Payment with (nolock)
    where PureceiptID = @BillID and Posted = 1
    return isnull(@amount, 0)
end
