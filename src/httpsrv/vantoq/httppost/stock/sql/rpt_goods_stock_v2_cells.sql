select color_id, color_name, size_id, sum(quantity) quantity from {{.Table}}
where goods_id = ? group by color_id, color_name, size_id having sum(quantity) <> 0 order by color_id
