select top 1 isnull(UnitPrice, 0) price from dbo.SortingGoods
where SortingID = ? and Goods_No = ?
order by SortingGoodsID
