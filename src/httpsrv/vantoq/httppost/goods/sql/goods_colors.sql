select rtrim(gc.ColorID) id, isnull(v.color, '') name, i.avatar_url, i.static_file_id from dbo.GoodsColor gc
left join dbo.vgoodscolor v on v.goods_no = gc.Goods_No and v.colorid = gc.ColorID
left join {{.AppSchemaName}}.goods_color_image i on i.goods_id = gc.Goods_No and i.color_id = gc.ColorID
where gc.Goods_No = ? order by i.order_index, gc.ColorID
