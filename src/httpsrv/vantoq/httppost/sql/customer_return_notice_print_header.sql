select a.RenoticeID as id, a.RenoticeID as code, a.Warehouse_No as warehouse_id, w.name as warehouse_name,
    w.province as warehouse_province, w.city as warehouse_city, w.district as warehouse_district,
    w.address as warehouse_address, w.mobile as warehouse_mobile, w.tel as warehouse_tel,
    a.Customer_ID as customer_id, a.Customer_ID as customer_code,
    case when ? = 1 then c.abbrev else c.name end as customer_name,
    c.province as customer_province, c.city as customer_city, c.district as customer_district,
    c.address as customer_address, c.mobile as customer_mobile,
    a.Esti_Date as bill_date, a.Input_Date as created_at, cast(a.Posted as int) as state,
    a.Operator as cuser_id, u.UserName as cuser_name, a.Saleman as salesman_id, a.Saleman as salesman_name,
    replace(a.Remark, char(10), ' ') as remark, a.ReturnMode as return_mode_name
from dbo.Renotice a
left join {{.AppSchemaName}}.v_warehouse w on w.id = a.Warehouse_No
left join {{.AppSchemaName}}.v_customer c on c.id = a.Customer_ID
left join dbo.[Right] u on u.UserNo = a.Operator
where a.RenoticeID = ?
