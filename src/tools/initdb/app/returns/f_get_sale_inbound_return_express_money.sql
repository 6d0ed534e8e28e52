create function {{.AppSchemaName}}.f_get_sale_inbound_return_express_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- The express fee charged on a customer return (a 快递费 fee row, stored as charged).
    declare @amount decimal(18, 2)
    select @amount = sum(isnull(Amount, 0)) from dbo.Charges with (nolock)
    where PureceiptID = @BillID and Posted = 1 and Item = N'快递费'
    return isnull(@amount, 0)
end
