-- Money let off a distribution bill: its posted 抹零 fee rows, which hold negative amounts, as
-- a positive sum.
create function {{.AppSchemaName}}.f_get_sale_distribute_change_money(@BillID varchar(100))
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    declare @money decimal(18, 2)
    select @money = sum(Amount)
    from dbo.Charges with (nolock)
    where SortingID = @BillID and Posted = 1 and Item = N'抹零'
    return -isnull(@money, 0)
end
