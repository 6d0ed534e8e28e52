-- Money received on a distribution bill: its posted receipts (fee rows do not count).
create function {{.AppSchemaName}}.f_get_sale_distribute_received_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @money decimal(18, 2)
    select @money = sum(Amount)
    from dbo.Payment with (nolock)
    where SortingID = @BillID and Posted = 1
    return isnull(@money, 0)
end
