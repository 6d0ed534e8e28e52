select billtype, billcount from (
    select 1 o, N'店铺核销' billtype, count(*) billcount from vn_Check
    where Posted = 1 and Customer_ID = ? and datediff(day, CheckDate, ?) = 0
    union all
    select 2, N'会员充值', count(*) from VipAddValue
    where ? = 1 and Posted = 1 and Customer_ID = ? and datediff(day, VipAddValue_Date, ?) = 0
    union all
    select 3, N'店铺收货', count(*) from ShopTin
    where Posted = 1 and [Type] = 1 and TinShop = ? and datediff(day, Tin_Date, ?) = 0
    union all
    select 4, N'店铺退货', count(*) from DealeReturn
    where Posted = 1 and [Type] = 1 and Customer_ID = ? and datediff(day, Return_Date, ?) = 0
    union all
    select 5, N'店铺调出', count(*) from ShopTout
    where Posted = 1 and ToutShop = ? and datediff(day, Tout_Date, ?) = 0
    union all
    select 6, N'店铺调入', count(*) from ShopTin
    where Posted = 1 and [Type] = 2 and TinShop = ? and datediff(day, Tin_Date, ?) = 0
) t
where billcount > 0
order by o
