insert into Renotice (RenoticeID, Warehouse_No, Customer_ID, Esti_Date, Operator, Remark, ReturnType, PriceType,
    Input_Date, ReturnMode, Saleman, Posted, PostedDate, PostUser)
values (?, ?, ?, ?, ?, ?, ?, ?,
    case when ? = 1 then cast(convert(varchar(10), getdate(), 120) as datetime) else getdate() end, ?, ?,
    case when ? = 1 then 1 end,
    case when ? = 1 then cast(convert(varchar(10), getdate(), 120) as datetime) end,
    case when ? = 1 then ? end)
