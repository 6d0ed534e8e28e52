select size_id id, min(size_index) size_index from {{.Table}} where goods_id = ? group by size_id order by min(size_index)
