select b.kind, convert(char(10), b.bill_date, 120) bill_date, b.bill_no, isnull(rtrim(b.salesman), '') salesman,
    b.amount, b.quantity, isnull(rtrim(b.remark), '') remark, isnull(rtrim(b.operator_id), '') operator_id,
    isnull(rtrim(u.UserName), '') operator_name, convert(char(16), b.input_date, 120) input_date
from (
    select N'销售出货' kind, a.Delivery_Date bill_date, a.DeliveryID bill_no, a.Saleman salesman,
        sum(g.UnitPrice * g.Quantity) amount, sum(g.Quantity) quantity, cast(a.Remark as varchar(200)) remark,
        a.Operator operator_id, a.Input_Date input_date
    from Delivery a with (nolock)
    inner join DeliveryGoods g with (nolock) on g.DeliveryID = a.DeliveryID
    where a.Posted = 1 and a.Customer_ID = @customer_id
        and cast(a.Delivery_Date as date) >= cast(@begin_date as date) and cast(a.Delivery_Date as date) <= cast(@end_date as date)
    group by a.Delivery_Date, a.DeliveryID, a.Saleman, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'销售退货', a.Receipt_Date, a.PureceiptID, a.Saleman, -sum(g.BalancePrice * g.Quantity), -sum(g.Quantity),
        cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    from Pureceipt a with (nolock)
    inner join {{.ReturnGoods}} g with (nolock) on g.PureceiptID = a.PureceiptID
    where a.Posted = 1 and a.[Type] = 3 and a.Customer_ID = @customer_id
        and cast(a.Receipt_Date as date) >= cast(@begin_date as date) and cast(a.Receipt_Date as date) <= cast(@end_date as date)
    group by a.Receipt_Date, a.PureceiptID, a.Saleman, cast(a.Remark as varchar(200)), a.Operator, a.Input_Date
    union all
    select N'收款单', a.Received_Date, a.Payment_No, a.Saleman, -a.Amount, 0, cast(a.Remarks as varchar(200)),
        a.Operator, a.Input_Date
    from Payment a with (nolock)
    where a.Posted = 1 and a.Customer_ID = @customer_id
        and cast(a.Received_Date as date) >= cast(@begin_date as date) and cast(a.Received_Date as date) <= cast(@end_date as date)
    union all
    select N'应收费用', a.Charge_Date, a.Charge_No, a.Saleman, a.Amount, 0, cast(a.Remarks as varchar(200)),
        a.Operator, a.Input_Date
    from Charges a with (nolock)
    where a.Posted = 1 and a.Customer_ID = @customer_id
        and cast(a.Charge_Date as date) >= cast(@begin_date as date) and cast(a.Charge_Date as date) <= cast(@end_date as date)
    union all
    select N'零售费用', a.Charge_Date, a.Charge_No, '', a.Amount, 0, cast(a.Remarks as varchar(200)), a.Operator,
        a.Input_Date
    from ChargesEx a with (nolock)
    where a.Posted = 1 and isnull(a.AddInAccount, 0) = 1 and a.Customer_ID = @customer_id
        and cast(a.Charge_Date as date) >= cast(@begin_date as date) and cast(a.Charge_Date as date) <= cast(@end_date as date)
) b
left join [Right] u on u.UserNo = b.operator_id
order by b.bill_date, b.input_date, b.bill_no
