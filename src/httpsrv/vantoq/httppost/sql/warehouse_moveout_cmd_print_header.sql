select a.ApplyoutID id, a.ApplyoutID code, a.ToutWarehouse_No out_warehouse_id, wt.name out_warehouse_name,
    wt.province out_warehouse_province, wt.city out_warehouse_city, wt.district out_warehouse_district,
    wt.address out_warehouse_address, wt.mobile out_warehouse_mobile, a.TinWarehouse_No in_warehouse_id,
    twt.name in_warehouse_name, twt.province in_warehouse_province, twt.city in_warehouse_city,
    twt.district in_warehouse_district, twt.address in_warehouse_address, twt.mobile in_warehouse_mobile,
    a.Esti_Date bill_date, a.Input_Date created_at, cast(a.Posted as int) state, a.Operator cuser_id,
    u.UserName cuser_name, replace(cast(a.remark as varchar(max)), char(10), ' ') remark
from Applyout a
left join {{.AppSchemaName}}.v_warehouse wt on a.ToutWarehouse_No = wt.id
left join {{.AppSchemaName}}.v_warehouse twt on a.TinWarehouse_No = twt.id
left join [Right] u on a.Operator = u.UserNo
where a.ApplyoutID = ?
