insert into Sorting (SortingID, AddressID, OrderID, [Type], Warehouse_No, Customer_ID, Remark,
Sorting_Date, Posted, PostUser, Operator, Input_Date, PostedDate{{if .Mq}}, PostedTime{{end}})
values (?, ?, ?, ?, ?, ?, ?, {{.Today}}, 1, ?, ?, getdate(), {{.PostedDate}}{{if .Mq}}, getdate(){{end}})
