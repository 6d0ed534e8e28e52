-- The movements of customer accounts as the ERP lists them: one row per posted bill with its kind
-- ([type]), its item text, remark and goods quantity, its amount as the bill shows it and its
-- effect on the receivable (balance: sales and fees raise it, returns and receipts lower it), and
-- the time it was posted (PostedDate).
if object_id(N'dbo.vCustomerAccount', N'V') is not null
    drop view dbo.vCustomerAccount
go
create view dbo.vCustomerAccount
as
select b.Customer_ID, b.DeliveryID BillID, b.Delivery_Date BillDate,
       cast(case when b.[Type] = 2 then N'出货' else N'批发' end as nvarchar(20)) [type],
       cast(case when b.[Type] = 2 then N'出货' else N'批发' end as nvarchar(50)) Item,
       cast(max(b.Remark) as nvarchar(500)) Remark,
       cast(sum(isnull(g.Quantity, 0)) as int) quantity,
       sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)) amount,
       sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)) balance, b.PostedDate
from dbo.Delivery b
inner join dbo.DeliveryGoods g on g.DeliveryID = b.DeliveryID
where b.Posted = 1 and b.[Type] in (1, 2)
group by b.Customer_ID, b.DeliveryID, b.Delivery_Date, b.[Type], b.PostedDate
union all
select b.Customer_ID, b.PureceiptID, b.Receipt_Date, cast(N'退货' as nvarchar(20)),
       cast(N'退货' as nvarchar(50)), cast(max(b.Remark) as nvarchar(500)),
       cast(sum(isnull(g.Quantity, 0)) as int),
       sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)),
       -sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)), b.PostedDate
from dbo.Pureceipt b
inner join dbo.PureceiptGoods g on g.PureceiptID = b.PureceiptID
where b.Posted = 1 and b.[Type] = 3
group by b.Customer_ID, b.PureceiptID, b.Receipt_Date, b.PostedDate
union all
select Customer_ID, Payment_No, Received_Date, cast(N'回款' as nvarchar(20)), cast(Payment as nvarchar(50)),
       cast(Remarks as nvarchar(500)), 0, isnull(Amount, 0), -isnull(Amount, 0), PostedDate
from dbo.Payment
where Posted = 1
union all
select Customer_ID, Charge_No, Charge_Date, cast(N'费用' as nvarchar(20)), cast(Item as nvarchar(50)),
       cast(Remarks as nvarchar(500)), 0, isnull(Amount, 0), isnull(Amount, 0), PostedDate
from dbo.Charges
where Posted = 1
go
