select isnull(sum({{.Sizes}}), 0) as int1, isnull(sum(({{.Sizes}}) * g.UnitPrice), 0) as float1,
isnull(sum(({{.Sizes}}) * vp.CostPrice), 0) as float2
from {{.Table}} a inner join Goods g with (nolock) on g.Goods_No = a.Goods_No
left join vPlan vp with (nolock) on vp.Goods_No = a.Goods_No
