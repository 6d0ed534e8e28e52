insert into dbo.Delivery (DeliveryID, Warehouse_No, Customer_ID, Delivery_Date, Operator, Remark, [Type], [Mode],
    Input_Date, FreightMode, Saleman, Manual_ID, OrderID, SortingID)
values (?, ?, ?, ?, ?, ?, ?, ?,
    case when ? = 1 then cast(convert(varchar(10), getdate(), 120) as datetime) else getdate() end,
    ?, ?, ?, ?, ?)
