-- The header of a shop receipt page; its remark shows each line feed as a blank.
select a.ShopTinID id, rtrim(a.TinShop) customer_id,
    rtrim(case when p.abbrev = 1 then ct.Abbrev else ct.Customer_Na end) customer_name,
    rtrim(a.FmWarehouse_No) warehouse_id, rtrim(wt.Warehouse_Na) warehouse_name,
    convert(varchar(10), a.Tin_Date, 120) bill_date, convert(varchar(19), a.PostedDate, 120) audit_date,
    bm.Name salesman_name, replace(cast(a.Remark as varchar(max)), char(10), ' ') remark
from (select cast(? as int) abbrev, cast(? as int) ordinary, cast(? as varchar(100)) id) p
inner join dbo.ShopTin a with (nolock) on a.ShopTinID = p.id
left join dbo.Customer ct with (nolock) on ct.Customer_ID = a.TinShop
left join dbo.Warehouse wt with (nolock) on wt.Warehouse_No = a.FmWarehouse_No
left join dbo.BuisnessMan bm with (nolock) on bm.BuisnessManID = a.BuisnessManID
