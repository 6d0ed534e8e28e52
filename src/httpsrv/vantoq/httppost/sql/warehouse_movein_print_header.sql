select a.PuReceiptID id, a.PuReceiptID code, a.FmWarehouse_No out_warehouse_id, wt.name out_warehouse_name,
    wt.province out_warehouse_province, wt.city out_warehouse_city, wt.district out_warehouse_district,
    wt.address out_warehouse_address, wt.mobile out_warehouse_mobile, a.Warehouse_No in_warehouse_id,
    twt.name in_warehouse_name, twt.province in_warehouse_province, twt.city in_warehouse_city,
    twt.district in_warehouse_district, twt.address in_warehouse_address, twt.mobile in_warehouse_mobile,
    a.Receipt_Date bill_date, a.Input_Date created_at, cast(a.Posted as int) state, a.Operator cuser_id,
    u.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name,
    replace(cast(a.remark as varchar(max)), char(10), ' ') remark, a.ReceiptMode freight_mode_name
from PuReceipt a
left join {{.AppSchemaName}}.v_warehouse wt on a.FmWarehouse_No = wt.id
left join {{.AppSchemaName}}.v_warehouse twt on a.Warehouse_No = twt.id
left join [Right] u on a.Operator = u.UserNo
where a.PuReceiptID = ?
