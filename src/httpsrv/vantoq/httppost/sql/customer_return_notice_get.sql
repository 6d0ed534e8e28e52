select a.RenoticeID as id, a.RenoticeID as code, a.Warehouse_No as warehouse_id, w.Warehouse_Na as warehouse_name,
    a.Customer_ID as customer_id, rtrim(case when ? = 1 then c.Abbrev else c.Customer_Na end) as customer_name,
    convert(varchar(10), a.Esti_Date, 120) as bill_date, a.Input_Date as created_at,
    cast(a.Posted as int) as state, a.Operator as cuser_id, u.UserName as cuser_name,
    a.Saleman as salesman_id, a.Saleman as salesman_name, a.Remark as remark,
    a.ReturnMode as return_mode_id, a.ReturnMode as return_mode_name, a.PriceType as outbound_mode
from dbo.Renotice a
left join dbo.Warehouse w on w.Warehouse_No = a.Warehouse_No
left join dbo.Customer c on c.Customer_ID = a.Customer_ID
left join dbo.[Right] u on u.UserNo = a.Operator
where a.RenoticeID = ?
