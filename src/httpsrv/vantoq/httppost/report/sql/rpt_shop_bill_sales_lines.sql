select b.CheckGoodsID id, rtrim(b.Goods_No) goods_id, rtrim(b.Goods_No) goods_code,
rtrim(v.name) goods_name, rtrim(v.brand_name) brand_name, rtrim(v.category_name) category_name,
v.avatar_url, b.DiscountPrice price, b.Quantity quantity, b.DiscountPrice * b.Quantity amount,
p.CostPrice * b.Quantity cost_amount, {{.Tag}} unit_price,
case when isnull({{.Tag}}, 0) = 0 then cast(0 as decimal(18, 2))
else cast(b.DiscountPrice / {{.Tag}} as decimal(18, 2)) end discount
from dbo.vn_CheckGoods b with (nolock) left join {{.AppSchemaName}}.v_goods v on v.id = b.Goods_No
left join dbo.Goods g with (nolock) on g.Goods_No = b.Goods_No
left join dbo.vPlan p on p.Goods_No = b.Goods_No where b.CheckID = ?{{.BrandRight}}
