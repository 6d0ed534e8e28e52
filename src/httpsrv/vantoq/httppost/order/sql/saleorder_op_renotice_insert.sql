insert into Renotice (RenoticeID, OrderID, ReturnType, PriceType, Warehouse_No, Customer_ID, Remark,
Esti_Date, Posted, PostUser, Operator, Input_Date, PostedDate)
values (?, ?, '批发', ?, ?, ?, ?, {{.Today}}, 1, ?, ?, getdate(), {{.PostedDate}})
