select a.ShopTinID id, a.ShopTinID code, a.FmWarehouse_No warehouse_id, w.Warehouse_Na warehouse_name,
    a.TinShop shop_id, c.Customer_Na shop_name, c.Abbrev _shop_abbrev,
    convert(char(10), a.Tin_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, rtrim(a.OrderID) order_id, rtrim(a.OrderID) order_code,
    rtrim(a.DeliveryID) outbound_id, rtrim(a.DeliveryID) outbound_code, a.BuisnessManID salesman_id,
    bm.Name salesman_name, a.PostedDate audit_time, a.Remark remark, a.PostedTime _posted_time
from ShopTin a
left join Warehouse w on a.FmWarehouse_No = w.Warehouse_No
left join Customer c on a.TinShop = c.Customer_ID
left join [BuisnessMan] bm on a.BuisnessManID = bm.BuisnessManID
left join [Right] u on a.Operator = u.UserNo
where a.ShopTinID = ?
