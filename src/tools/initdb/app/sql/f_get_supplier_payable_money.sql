create function {{.AppSchemaName}}.f_get_supplier_payable_money(@SupplierID varchar(100), @EndDate varchar(20) = '')
returns decimal(18, 2)
{{.WithEncryption}}
as
begin
    -- Bill dates count by day, like the ERP's closing dates: a bill of the balance
    -- day is inside the balance, a bill of the end day is counted.
    declare @amount decimal(18, 2), @from datetime, @before datetime
    if isnull(@EndDate, '') <> ''
        set @before = dateadd(day, datediff(day, 0, convert(datetime, @EndDate, 120)) + 1, 0)

    select top 1
        @from = dateadd(day, datediff(day, 0, SaveDate) + 1, 0),
        @amount = isnull(Amount, 0)
    from dbo.HPayable with (nolock)
    where Supply_No = @SupplierID and (@before is null or SaveDate < @before)
    order by SaveDate desc
    set @amount = isnull(@amount, 0)

    select @amount = @amount + isnull(sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)), 0)
    from dbo.Pureceipt b with (nolock)
    inner join dbo.PureceiptGoods g with (nolock) on g.PureceiptID = b.PureceiptID
    where b.Supply_No = @SupplierID and b.Posted = 1 and b.[Type] = 1
      and (@from is null or b.Receipt_Date >= @from) and (@before is null or b.Receipt_Date < @before)

    select @amount = @amount + isnull(sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)), 0)
    from dbo.ShopTIn b with (nolock)
    inner join dbo.ShopTInGoods g with (nolock) on g.ShopTinID = b.ShopTinID
    where b.Supply_No = @SupplierID and b.Posted = 1 and b.[Type] = 3
      and (@from is null or b.Tin_Date >= @from) and (@before is null or b.Tin_Date < @before)

    select @amount = @amount - isnull(sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)), 0)
    from dbo.PuReturn b with (nolock)
    inner join dbo.PuReturnGoods g with (nolock) on g.PuReturnID = b.PuReturnID
    where b.Supply_No = @SupplierID and b.Posted = 1
      and (@from is null or b.Receipt_Date >= @from) and (@before is null or b.Receipt_Date < @before)

    select @amount = @amount - isnull(sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)), 0)
    from dbo.DealeReturn b with (nolock)
    inner join dbo.DealeReturnGoods g with (nolock) on g.DealeReturnID = b.DealeReturnID
    where b.Supply_No = @SupplierID and b.Posted = 1 and b.[Type] = 2
      and (@from is null or b.Return_Date >= @from) and (@before is null or b.Return_Date < @before)

    select @amount = @amount - isnull(sum(isnull(p.Amount, 0)), 0)
    from dbo.Payments p with (nolock)
    where p.Supply_No = @SupplierID and p.Posted = 1
      and (@from is null or p.Pay_Date >= @from) and (@before is null or p.Pay_Date < @before)

    select @amount = @amount + isnull(sum(isnull(c.Amount, 0)), 0)
    from dbo.PayCharge c with (nolock)
    where c.Supply_No = @SupplierID and c.Posted = 1
      and (@from is null or c.PayCharge_Date >= @from) and (@before is null or c.PayCharge_Date < @before)

    return @amount
end
