update Renotice set Warehouse_No = ?, Customer_ID = ?, Esti_Date = ?, Modi_Operator = ?,
    Modi_OperatorTime = getdate(), Remark = ?, ReturnType = ?, PriceType = ?, Modi_Date = getdate(),
    ReturnMode = ?, Saleman = ?,
    Posted = case when ? = 1 then 1 else Posted end,
    PostedDate = case when ? = 1 then cast(convert(varchar(10), getdate(), 120) as datetime) else PostedDate end,
    PostUser = case when ? = 1 then ? else PostUser end
where RenoticeID = ? and isnull(Posted, 0) = 0
