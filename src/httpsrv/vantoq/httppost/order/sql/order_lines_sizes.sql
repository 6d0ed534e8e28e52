select t.OrderGoodsID line_key, rtrim(t.ColorID) color_id, t.color_name, t.[size] size_id, t.[size] size_name,
t.quantity, isnull(cast(substring(s.FieldName, 2, 10) as int), 0) size_ordidx
from {{.Lines}} t left join DictSize s on s.Size_Class = t.size_group_id and s.[size] = t.[size]
order by t.OrderGoodsID, t.color_name, size_ordidx
