{{- /* dbo.DictRange by Range, ascending: the values come with the registration. */ -}}
{{template "goods_dict_first_list" .}}
