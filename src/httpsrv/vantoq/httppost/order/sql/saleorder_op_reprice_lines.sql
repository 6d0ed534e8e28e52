update g set g.{{.Column}} = (select top 1 p.price from {{.Prices}} p where p.goods_no = g.Goods_No
order by case when p.price = g.{{.Column}} then 0 else 1 end, p.ordidx)
from {{.Table}} g where g.{{.BillColumn}} = ? and exists (select 1 from {{.Prices}} p where p.goods_no = g.Goods_No)
