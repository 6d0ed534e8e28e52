select isnull(sum(b.Quantity * b.DiscountPrice), 0) as float1, isnull(sum(b.Quantity * vp.CostPrice), 0) as float2
from vn_Check a with (nolock) inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
inner join Goods g with (nolock) on g.Goods_No = b.Goods_No
inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID
left join vPlan vp with (nolock) on vp.Goods_No = b.Goods_No where a.Posted = 1
