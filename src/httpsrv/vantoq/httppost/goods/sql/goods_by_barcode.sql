select top 1 rtrim(v.id) id, v.code, v.name, v.avatar_url, v.static_file_id, v.unit_price, v.purchase_price,
v.whole_price, v.puprice, v.qiprice, v.buprice, v.unit_price price, rtrim(b.ColorID) color_id,
isnull(c.color, '') color_name, rtrim(b.Size) size_id, rtrim(b.Size) size_name
from {{.AppSchemaName}}.v_goods v join dbo.Barcode b on b.Goods_No = v.id
left join dbo.vgoodscolor c on c.goods_no = b.Goods_No and c.colorid = b.ColorID where b.Barcode = ? or b.Barcode = ?
