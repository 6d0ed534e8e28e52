select rtrim(s.goods_no) goods_no, rtrim(s.warehouse_no) warehouse_no,
cast('' as varchar(50)) customer_id, cast('' as varchar(50)) customer_name, {{.Qty}} qty,
isnull(p.CostPrice,0) costprice, g.unitprice, rtrim(w.warehouse_na) warehouse_name into {{.Table}}
from {{.StockTable}} s inner join dbo.warehouse w with(nolock) on w.warehouse_no=s.warehouse_no
inner join dbo.goods g with(nolock) on g.goods_no=s.goods_no
left join dbo.vplan p with(nolock) on p.goods_no=s.goods_no
group by rtrim(s.goods_no), rtrim(s.warehouse_no), isnull(p.CostPrice,0), g.unitprice, rtrim(w.warehouse_na)
