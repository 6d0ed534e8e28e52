{
  "title": "批发汇总",
  "filter": {{.filter}},
  "tabs": [
    {"id": "customer", "name": "客户", "api": "rpt_pf_sum.list?sum=customer"},
    {"id": "customersaleman", "name": "销售员", "api": "rpt_pf_sum.list?sum=customersaleman"},
    {{- if .showSupplier}}
    {"id": "supplier", "name": "供应商", "api": "rpt_pf_sum.list?sum=supplier"},
    {{- end}}
    {"id": "goods", "name": "货品", "api": "rpt_pf_sum.list?sum=goods"},
    {"id": "brand", "name": "品牌", "api": "rpt_pf_sum.list?sum=brand"},
    {"id": "category", "name": "类别", "api": "rpt_pf_sum.list?sum=category"},
    {"id": "category2", "name": "二级类别", "api": "rpt_pf_sum.list?sum=category2"},
    {"id": "yearseason", "name": "年份季节", "api": "rpt_pf_sum.list?sum=yearseason"}
  ],
  "itemWidget": {{.itemWidget}}
}
