select b.kind, convert(char(10), b.bill_date, 120) bill_date, b.bill_no, b.amount, b.quantity,
    isnull(rtrim(b.remark), '') remark, isnull(rtrim(u.UserName), '') operator_name,
    convert(char(16), b.input_date, 120) input_date
from (
    select N'采购收货' kind, a.Receipt_Date bill_date, a.PureceiptID bill_no, isnull(sum(g.UnitPrice * g.Quantity), 0) amount,
        sum(g.Quantity) quantity, cast(a.Remark as varchar(200)) remark, a.Operator operator_id, a.Input_Date input_date
    from Pureceipt a with (nolock)
    inner join PureceiptGoods g with (nolock) on g.PureceiptID = a.PureceiptID
    where a.Posted = 1 and a.[Type] = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Receipt_Date) >= 0 and datediff(day, a.Receipt_Date, @end_date) >= 0
    group by a.PureceiptID, a.Receipt_Date, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'采购退货', a.Receipt_Date, a.PuReturnID, -sum(isnull(g.UnitPrice * g.Quantity, 0)), -sum(g.Quantity),
        cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    from PuReturn a with (nolock)
    inner join PuReturnGoods g with (nolock) on g.PuReturnID = a.PuReturnID
    where a.Posted = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Receipt_Date) >= 0 and datediff(day, a.Receipt_Date, @end_date) >= 0
    group by a.PuReturnID, a.Receipt_Date, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'店铺采购收货', a.Tin_Date, a.ShopTinID, isnull(sum(g.UnitPrice * g.Quantity), 0), sum(g.Quantity),
        cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    from ShopTin a with (nolock)
    inner join ShopTinGoods g with (nolock) on g.ShopTinID = a.ShopTinID
    where a.Posted = 1 and a.[Type] = 3 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Tin_Date) >= 0 and datediff(day, a.Tin_Date, @end_date) >= 0
    group by a.ShopTinID, a.Tin_Date, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'店铺采购退货', a.Return_Date, a.DealereturnID, -sum(isnull(g.UnitPrice * g.Quantity, 0)), -sum(g.Quantity),
        cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    from Dealereturn a with (nolock)
    inner join DealereturnGoods g with (nolock) on g.DealereturnID = a.DealereturnID
    where a.Posted = 1 and a.[Type] = 2 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Return_Date) >= 0 and datediff(day, a.Return_Date, @end_date) >= 0
    group by a.DealereturnID, a.Return_Date, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'付款单', a.Pay_Date, a.Payment_No, -sum(isnull(a.Amount, 0)), 0, cast(a.Remarks as varchar(200)),
        a.Operator, a.Input_Date
    from Payments a with (nolock)
    where a.Posted = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.Pay_Date) >= 0 and datediff(day, a.Pay_Date, @end_date) >= 0
    group by a.Payment_No, a.Pay_Date, cast(a.Remarks as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'应付费用', a.PayCharge_Date, a.PayCharge_No, sum(isnull(a.Amount, 0)), 0, cast(a.Remark as varchar(200)),
        a.Operator, a.Input_Date
    from PayCharge a with (nolock)
    where a.Posted = 1 and a.Supply_No = @supplier_id
        and datediff(day, @begin_date, a.PayCharge_Date) >= 0 and datediff(day, a.PayCharge_Date, @end_date) >= 0
    group by a.PayCharge_No, a.PayCharge_Date, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
) b
left join [Right] u on u.UserNo = b.operator_id
order by b.bill_date, b.input_date, b.bill_no
