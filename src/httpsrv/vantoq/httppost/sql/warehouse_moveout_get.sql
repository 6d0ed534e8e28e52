select a.DeliveryID id, a.DeliveryID code, a.Warehouse_No out_warehouse_id, wt.Warehouse_Na out_warehouse_name,
    a.ToWarehouse_No in_warehouse_id, twt.Warehouse_Na in_warehouse_name,
    convert(char(10), a.Delivery_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name, a.remark remark,
    a.FreightMode freight_mode_id, a.FreightMode freight_mode_name, a.[Mode] outbound_mode,
    a.ApplyoutID moveout_cmd_id, a.ApplyoutID moveout_cmd_code
from Delivery a
left join Warehouse wt on a.Warehouse_No = wt.Warehouse_No
left join Warehouse twt on a.ToWarehouse_No = twt.Warehouse_No
left join [Right] u on a.Operator = u.UserNo
where a.DeliveryID = ?
