-- The express fee charged on a distribution bill: its posted 快递费 fee rows.
create function {{.AppSchemaName}}.f_get_sale_distribute_express_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @money decimal(18, 2)
    select @money = sum(Amount)
    from dbo.Charges with (nolock)
    where SortingID = @BillID and Posted = 1 and Item = N'快递费'
    return isnull(@money, 0)
end
