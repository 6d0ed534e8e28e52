select rtrim(a.Customer_ID) customer_id, rtrim(isnull(a.Remark, '')) remark, rtrim(isnull(a.Saleman, '')) salesman,
    rtrim(a.Warehouse_No) warehouse_id, rtrim(isnull(w.Company_ID, '')) company_id,
    convert(varchar(10), a.Sorting_Date, 120) bill_date
from dbo.Sorting a
left join dbo.Warehouse w on w.Warehouse_No = a.Warehouse_No
where a.SortingID = ?
