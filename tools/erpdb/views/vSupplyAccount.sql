-- The movements of supplier accounts as the ERP lists them: one row per posted bill with its kind
-- ([Type]) and its effect on the payable (receipts raise it, returns lower it; payments, of kind
-- 付款, lower it too and are summed apart by the callers).
if object_id(N'dbo.vSupplyAccount', N'V') is not null
    drop view dbo.vSupplyAccount
go
create view dbo.vSupplyAccount
as
select b.Supply_No, b.PureceiptID BillID, b.Receipt_Date BillDate, cast(N'进货' as nvarchar(20)) [Type],
       w.Company_ID, sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)) Amount
from dbo.Pureceipt b
inner join dbo.PureceiptGoods g on g.PureceiptID = b.PureceiptID
left join dbo.Warehouse w on w.Warehouse_No = b.Warehouse_No
where b.Posted = 1 and b.[Type] = 1
group by b.Supply_No, b.PureceiptID, b.Receipt_Date, w.Company_ID
union all
select b.Supply_No, b.PuReturnID, b.Receipt_Date, cast(N'退货' as nvarchar(20)), w.Company_ID,
       -sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0))
from dbo.PuReturn b
inner join dbo.PuReturnGoods g on g.PuReturnID = b.PuReturnID
left join dbo.Warehouse w on w.Warehouse_No = b.Warehouse_No
where b.Posted = 1
group by b.Supply_No, b.PuReturnID, b.Receipt_Date, w.Company_ID
union all
select Supply_No, Payment_No, Pay_Date, cast(N'付款' as nvarchar(20)), Company_ID, -isnull(Amount, 0)
from dbo.Payments
where Posted = 1
