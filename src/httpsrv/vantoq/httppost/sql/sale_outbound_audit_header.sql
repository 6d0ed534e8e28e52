select rtrim(a.Remark) remark, rtrim(a.Saleman) salesman, rtrim(w.Company_ID) company, a.[Mode] mode
from dbo.Delivery a
left join dbo.Warehouse w on w.Warehouse_No = a.Warehouse_No
where a.DeliveryID = ?
