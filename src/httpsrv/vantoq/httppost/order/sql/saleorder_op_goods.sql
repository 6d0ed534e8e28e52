select s.goods_no id, s.goods_no code, v.name, {{.Price}} unit_price, s.price, v.avatar_url, s.size_group_id
from {{.Open}} s left join {{.AppSchemaName}}.v_goods v on v.id = s.goods_no
group by s.goods_no, v.name, {{.Price}}, s.price, v.avatar_url, s.size_group_id order by s.goods_no, s.price
