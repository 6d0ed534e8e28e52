select a.ApplyoutID id, a.ApplyoutID code, a.ToutWarehouse_no out_warehouse_id, wt.Warehouse_Na out_warehouse_name,
    a.TinWarehouse_no in_warehouse_id, twt.Warehouse_Na in_warehouse_name,
    convert(char(10), a.Esti_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.remark remark, a.[Mode] outbound_mode
from Applyout a
left join Warehouse wt on a.ToutWarehouse_no = wt.Warehouse_No
left join Warehouse twt on a.TinWarehouse_no = twt.Warehouse_No
left join [Right] u on a.Operator = u.UserNo
where a.ApplyoutID = ?
