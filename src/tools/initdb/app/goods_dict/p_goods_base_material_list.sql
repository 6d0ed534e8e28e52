{{- /* dbo.DictMaterial by Material, ascending: the values come with the registration. */ -}}
{{template "goods_dict_first_list" .}}
