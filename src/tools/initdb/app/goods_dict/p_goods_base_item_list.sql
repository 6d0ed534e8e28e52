{{- /* dbo.DictItem by Item, ascending: the values come with the registration. */ -}}
{{template "goods_dict_first_list" .}}
