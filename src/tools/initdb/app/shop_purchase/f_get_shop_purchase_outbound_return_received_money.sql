create function {{.AppSchemaName}}.f_get_shop_purchase_outbound_return_received_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- The money received back on a shop purchase return: its payment rows are stored negative.
    declare @amount decimal(18, 2)
    select @amount = -sum(isnull(Amount, 0)) from dbo.Payments with (nolock)
    where DealereturnID = @BillID and Posted = 1
    return isnull(@amount, 0)
end
