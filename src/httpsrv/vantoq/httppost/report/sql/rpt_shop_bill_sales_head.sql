select a.CheckID id, a.CheckID code, convert(varchar(19), a.CheckTime, 120) bill_date,
rtrim(a.Customer_ID) shop_id, rtrim(a.Customer_ID) shop_code, {{.ShopName}} shop_name, c.Mathod shop_type,
isnull(rtrim(a.Vip_Card), '') vip_id, isnull(rtrim(a.Vip_Card), '') vip_code, isnull(a.[class], '') classes,
a.BuisnessManID salesman_id, left(a.Remark, 500) remark, sum(b.Quantity) quantity,
sum(b.DiscountPrice * b.Quantity) amount, isnull(sum(p.CostPrice * b.Quantity), 0) cost_amount
from dbo.vn_Check a with (nolock)
inner join dbo.vn_CheckGoods b with (nolock) on b.CheckID = a.CheckID
left join dbo.Customer c with (nolock) on c.Customer_ID = a.Customer_ID
left join dbo.vPlan p on p.Goods_No = b.Goods_No
left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No
where a.CheckID = ? and exists (select 1 from dbo.RightCust rc with (nolock) where rc.UserNo = ?
and (rc.Customer_ID = a.Customer_ID or rc.Customer_ID = N'全部')){{.BrandRight}}
group by a.CheckID, a.CheckTime, a.Customer_ID, {{.ShopName}}, c.Mathod, a.Vip_Card, a.[class], a.BuisnessManID,
left(a.Remark, 500)
