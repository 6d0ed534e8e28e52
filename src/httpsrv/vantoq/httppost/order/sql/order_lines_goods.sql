select t.OrderGoodsID line_key, t.goods_no id, t.goods_no code, v.name, {{.Price}} unit_price, t.price,
t.delivery_date, t.remark, v.avatar_url, t.size_group_id
from {{.Lines}} t left join {{.AppSchemaName}}.v_goods v on v.id = t.goods_no
group by t.OrderGoodsID, t.goods_no, v.name, {{.Price}}, t.price, t.delivery_date, t.remark, v.avatar_url, t.size_group_id
order by t.OrderGoodsID
