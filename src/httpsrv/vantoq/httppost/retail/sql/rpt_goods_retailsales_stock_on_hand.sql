select x.goods_no, x.size_class, cast(0 as int) size_index, x.place, x.item, x.color_id, x.color{{.Sums}} into {rows} from (select a.Goods_No goods_no, g.Size_Class size_class, 'w:' + rtrim(a.Warehouse_No) place, rtrim(wt.Warehouse_Na) item, rtrim(c.colorid) color_id, rtrim(isnull(clr.color, '')) color{{.Sizes}}
  from Stock a with (nolock) inner join Warehouse wt with (nolock) on a.Warehouse_No = wt.Warehouse_No
  inner join StockDetail c with (nolock) on a.StockCode = c.StockCode
  inner join Goods g with (nolock) on g.Goods_No = a.goods_no left join vgoodscolor clr on a.goods_no = clr.goods_no and c.colorid = clr.ColorID
  where a.Goods_No = ?{{.Warehouses}}
  union all select a.Goods_No goods_no, g.Size_Class size_class, 's:' + rtrim(ct.Customer_ID) place, rtrim(ct.Abbrev) item, rtrim(c.colorid) color_id, rtrim(isnull(clr.color, '')) color{{.Sizes}}
  from CStock a with (nolock) inner join Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
  inner join CStockDetail c with (nolock) on a.StockCode = c.StockCode
  inner join Goods g with (nolock) on g.Goods_No = a.goods_no left join vgoodscolor clr on a.goods_no = clr.goods_no and c.colorid = clr.ColorID
  where a.Goods_No = ?{{.StockModes}}{{.Shops}}) x group by x.goods_no, x.size_class, x.place, x.item, x.color_id, x.color
