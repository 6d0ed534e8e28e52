{{- /* dbo.DictFillMaterial by FillMaterial, ascending: the values come with the registration. */ -}}
{{template "goods_dict_first_list" .}}
