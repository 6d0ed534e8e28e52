create function {{.AppSchemaName}}.f_get_sale_inbound_return_change_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- The money let off on a customer return: a negative 抹零 fee row.
    declare @amount decimal(18, 2)
    select @amount = -sum(isnull(Amount, 0)) from dbo.Charges with (nolock)
    where PureceiptID = @BillID and Posted = 1 and Item = N'抹零'
    return isnull(@amount, 0)
end
