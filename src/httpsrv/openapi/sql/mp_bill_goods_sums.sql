select isnull(sum(g.Quantity),0) quantity,isnull(sum(isnull({{.Price}},0)*g.Quantity),0) amount
from dbo.{{.Goods}} g with (nolock) inner join dbo.Goods gd with (nolock) on gd.Goods_No=g.Goods_No
where g.{{.BillId}} = ?
