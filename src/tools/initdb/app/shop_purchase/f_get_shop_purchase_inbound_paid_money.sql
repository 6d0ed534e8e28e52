create function {{.AppSchemaName}}.f_get_shop_purchase_inbound_paid_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- The money paid on a shop purchase receipt: its posted supplier payments.
    declare @amount decimal(18, 2)
    select @amount = sum(isnull(Amount, 0)) from dbo.Payments with (nolock)
    where ShopTinID = @BillID and Posted = 1
    return isnull(@amount, 0)
end
