select b.{{.LineKey}} id, rtrim(b.Goods_No) goods_id, rtrim(b.Goods_No) goods_code,
rtrim(v.name) goods_name, rtrim(v.brand_name) brand_name, rtrim(v.category_name) category_name,
v.avatar_url, v.unit_price, b.{{.Price}} price, sum(b.Quantity) quantity, sum(b.{{.Price}} * b.Quantity) amount
from {{.Lines}} b with (nolock) left join {{.AppSchemaName}}.v_goods v on v.id = b.Goods_No where b.{{.Bill}} = ?
group by b.{{.LineKey}}, b.Goods_No, v.name, v.avatar_url, b.{{.Price}}, v.unit_price, v.brand_name, v.category_name
