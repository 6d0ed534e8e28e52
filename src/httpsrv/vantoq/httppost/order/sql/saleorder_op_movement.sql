insert into {{.Into}} (_dtype, goods_no, price, colorid, {{.SizeFields}})
select {{.Kind}}, x.goods_no, x.price, d.ColorID, {{.Sums}}
from {{.Header}} h with(nolock) inner join {{.Goods}} g with(nolock) on g.{{.BillKey}} = h.{{.BillKey}}
inner join {{.Detail}} d with(nolock) on d.{{.GoodsKey}} = g.{{.GoodsKey}}
inner join {{.OrderGoods}} x on x.goods_no = g.Goods_No and x.price = (select top 1 y.price from {{.OrderGoods}} y where y.goods_no = g.Goods_No order by case when y.price = g.{{.Price}} then 0 else 1 end, y.price)
where {{.Condition}} group by x.goods_no, x.price, d.ColorID
