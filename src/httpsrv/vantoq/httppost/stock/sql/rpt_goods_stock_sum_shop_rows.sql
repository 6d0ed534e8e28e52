insert into {{.Table}}(goods_no,warehouse_no,customer_id,customer_name,qty,costprice,unitprice,warehouse_name)
select rtrim(s.goods_no), null, rtrim(s.customer_id), rtrim(c.abbrev), {{.Qty}}, isnull(p.CostPrice,0), g.unitprice, null
from {{.StockTable}} s inner join dbo.customer c with(nolock) on c.customer_id=s.customer_id
inner join dbo.goods g with(nolock) on g.goods_no=s.goods_no
left join dbo.vplan p with(nolock) on p.goods_no=s.goods_no
group by rtrim(s.goods_no), rtrim(s.customer_id), isnull(p.CostPrice,0), g.unitprice, rtrim(c.abbrev)
