select x.goods_no, x.size_class, cast(0 as int) size_index, x.place, x.item, x.color_id, x.color{{.Sums}} into {rows} from (select c.goods_no, g.Size_Class size_class, 'w:' + rtrim(wt.Warehouse_No) place, rtrim(wt.Warehouse_Na) item, rtrim(c.colorid) color_id, rtrim(isnull(clr.color, '')) color{{.Sizes}}
  from {{.WareWay}} c inner join Warehouse wt on c.warehouse_no = wt.Warehouse_No
  inner join Goods g with (nolock) on g.Goods_No = c.goods_no left join vgoodscolor clr on c.goods_no = clr.goods_no and c.colorid = clr.ColorID
  union all select c.goods_no, g.Size_Class size_class, 's:' + rtrim(ct.Customer_ID) place, rtrim(ct.Abbrev) item, rtrim(c.colorid) color_id, rtrim(isnull(clr.color, '')) color{{.Sizes}}
  from {{.ShopWay}} c inner join Customer ct on c.customer_id = ct.Customer_ID
  inner join Goods g with (nolock) on g.Goods_No = c.goods_no left join vgoodscolor clr on c.goods_no = clr.goods_no and c.colorid = clr.ColorID) x group by x.goods_no, x.size_class, x.place, x.item, x.color_id, x.color
