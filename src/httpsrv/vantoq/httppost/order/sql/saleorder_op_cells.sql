select s.goods_no, s.price, s.color_id, s.color_name, s.[size] size_id, s.[size] size_name, s.quantity avlqty,
isnull(cast(substring(d.FieldName, 2, 10) as int), 0) size_ordidx
from {{.Open}} s left join DictSize d on d.Size_Class = s.size_group_id and d.[size] = s.[size]
order by s.goods_no, s.price, s.color_name, size_ordidx
