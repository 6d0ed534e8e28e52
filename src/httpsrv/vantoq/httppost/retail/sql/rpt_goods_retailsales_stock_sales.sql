select x.goods_no, x.size_class, cast(0 as int) size_index, x.place, x.item, x.color_id, x.color{{.Sums}} into {rows} from (select b.Goods_No goods_no, g.Size_Class size_class, 's:' + rtrim(ct.Customer_ID) place, rtrim(ct.Abbrev) item, rtrim(c.colorid) color_id, rtrim(isnull(clr.color, '')) color{{.Sizes}}
  from vn_Check a with (nolock) inner join Customer ct with (nolock) on a.Customer_ID = ct.Customer_ID
  inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID
  inner join vn_CheckDetail c with (nolock) on b.CheckGoodsID = c.CheckGoodsID
  inner join Goods g with (nolock) on g.Goods_No = b.goods_no left join vgoodscolor clr on b.goods_no = clr.goods_no and c.colorid = clr.ColorID
  where a.Posted = 1 and b.Goods_No = ?{{.Exclusion}}{{.Period}}{{.Shops}}) x group by x.goods_no, x.size_class, x.place, x.item, x.color_id, x.color
