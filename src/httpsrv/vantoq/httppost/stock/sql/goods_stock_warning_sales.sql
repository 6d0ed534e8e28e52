update t set saleqty = isnull((select sum({{.Sizes}}) from dbo.vn_Check a
inner join dbo.vn_CheckGoods g on g.CheckID = a.CheckID inner join dbo.vn_CheckDetail d on d.CheckGoodsID = g.CheckGoodsID
where a.Posted = 1 and a.Customer_ID = t.customer_id and g.Goods_No = t.goods_no and d.ColorID = t.colorid), 0)
from {{.Table}} t
