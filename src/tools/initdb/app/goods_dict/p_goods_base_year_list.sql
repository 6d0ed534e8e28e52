{{- /* dbo.DictYear by Year, descending: the values come with the registration. */ -}}
{{template "goods_dict_first_list" .}}
