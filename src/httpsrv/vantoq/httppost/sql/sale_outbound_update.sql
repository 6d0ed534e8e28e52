update dbo.Delivery set Warehouse_No = ?, Customer_ID = ?, Delivery_Date = ?, Modi_Operator = ?,
    Modi_OperatorTime = getdate(), Remark = ?, [Type] = ?, [Mode] = ?, Modi_Date = getdate(), FreightMode = ?,
    Saleman = ?, Manual_ID = ?, OrderID = ?, SortingID = ?
where DeliveryID = ?
