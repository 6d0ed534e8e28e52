{{if .Avatar}}select rtrim(a.Goods_No) goods_code, rtrim(a.Goods_Name) goods_name, a.Size_Class size_class, b.avatar_url
from Goods a with (nolock) left join {{.AppSchemaName}}.goods b with (nolock) on a.Goods_No = b.id where a.Goods_No = ?
{{- else}}select rtrim(Goods_No) goods_code, rtrim(Goods_Name) goods_name, Size_Class size_class
from Goods with (nolock) where Goods_No = ?{{end}}
