-- A customer's account rows within each company, one row per posted bill: its kind ([Type]), its
-- quantity and its amount as the bill shows it. Goods bills belong to the company of their
-- warehouse, receipts and fees to their own.
if object_id(N'dbo.vCustomerAccount2', N'V') is not null
    drop view dbo.vCustomerAccount2
go
create view dbo.vCustomerAccount2
as
select b.Customer_ID, w.Company_ID,
       cast(case when isnull(b.SortingID, '') <> '' then N'配货出货' else N'批发' end as nvarchar(20)) [Type],
       b.DeliveryID BillID, b.Delivery_Date BillDate, sum(isnull(g.Quantity, 0)) Quantity,
       sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0)) Amount
from dbo.Delivery b
inner join dbo.DeliveryGoods g on g.DeliveryID = b.DeliveryID
left join dbo.Warehouse w on w.Warehouse_No = b.Warehouse_No
where b.Posted = 1
group by b.Customer_ID, w.Company_ID, b.SortingID, b.DeliveryID, b.Delivery_Date
union all
select b.Customer_ID, w.Company_ID, cast(N'退货' as nvarchar(20)), b.PureceiptID, b.Receipt_Date,
       sum(isnull(g.Quantity, 0)), sum(isnull(g.UnitPrice, 0) * isnull(g.Quantity, 0))
from dbo.Pureceipt b
inner join dbo.PureceiptGoods g on g.PureceiptID = b.PureceiptID
left join dbo.Warehouse w on w.Warehouse_No = b.Warehouse_No
where b.Posted = 1 and b.[Type] = 3
group by b.Customer_ID, w.Company_ID, b.PureceiptID, b.Receipt_Date
union all
select Customer_ID, Company_ID, cast(N'回款' as nvarchar(20)), Payment_No, Received_Date, cast(null as int),
       isnull(Amount, 0)
from dbo.Payment
where Posted = 1
union all
select Customer_ID, Company_ID, cast(N'费用' as nvarchar(20)), Charge_No, Charge_Date, cast(null as int),
       isnull(Amount, 0)
from dbo.Charges
where Posted = 1
go
