select a.ShopToutID id, a.ShopToutID code, a.ToutShop out_shop_id, oc.Customer_Na out_shop_name,
    oc.Abbrev _out_shop_abbrev, a.TinShop in_shop_id, ic.Customer_Na in_shop_name, ic.Abbrev _in_shop_abbrev,
    convert(char(10), a.Tout_Date, 120) bill_date, a.Input_Date created_at, cast(a.Posted as int) state,
    a.Operator cuser_id, u.UserName cuser_name, a.BuisnessManID salesman_id, bm.Name salesman_name,
    a.PostedDate audit_time, a.Remark remark, oc.province out_shop_province, oc.city out_shop_city,
    oc.district out_shop_district, oc.address out_shop_address, oc.mobile out_shop_mobile,
    a.PostedTime _posted_time
from ShopTout a
left join Customer oc on a.ToutShop = oc.Customer_ID
left join Customer ic on a.TinShop = ic.Customer_ID
left join [BuisnessMan] bm on a.BuisnessManID = bm.BuisnessManID
left join [Right] u on a.Operator = u.UserNo
where a.ShopToutID = ?
