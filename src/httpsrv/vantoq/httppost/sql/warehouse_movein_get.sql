select a.PuReceiptID id, a.PuReceiptID code, a.FmWarehouse_No out_warehouse_id, fwt.Warehouse_Na out_warehouse_name,
    a.Warehouse_No in_warehouse_id, wt.Warehouse_Na in_warehouse_name,
    convert(char(10), a.Receipt_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.Saleman salesman_id, a.Saleman salesman_name, a.remark remark,
    a.ReceiptMode freight_mode_id, a.ReceiptMode freight_mode_name, a.PriceType outbound_mode,
    rtrim(a.DeliveryID) moveout_id, rtrim(a.DeliveryID) moveout_code
from PuReceipt a
left join Warehouse wt on a.Warehouse_No = wt.Warehouse_No
left join Warehouse fwt on a.FmWarehouse_No = fwt.Warehouse_No
left join [Right] u on a.Operator = u.UserNo
where a.PuReceiptID = ?
