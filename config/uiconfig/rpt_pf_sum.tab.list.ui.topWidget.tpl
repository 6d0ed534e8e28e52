{"widget": "PieChart", "height": 220, "sections": [
{{- range $i, $d := .datas}}{{if $i}},{{end}}
  {"title": {{if $d.code}}{{printf "%q" $d.code}}{{else}}""{{end}},
   "value": {{if $d.amount}}{{$d.amount}}{{else}}0{{end}},
   "color": {{if lt $i (len $.colors)}}{{printf "%q" (index $.colors $i)}}{{else}}"#999999"{{end}}}
{{- end}}
]}
