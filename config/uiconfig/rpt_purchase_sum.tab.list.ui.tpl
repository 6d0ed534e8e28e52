{
  "title": "采购汇总",
  "filter": {{.filter}},
  "tabs": [
    {{- if .showSupplier}}
    {"id": "supplier", "name": "供应商", "api": "rpt_purchase_sum.list?sum=supplier"},
    {{- end}}
    {"id": "goods", "name": "货品", "api": "rpt_purchase_sum.list?sum=goods"},
    {"id": "brand", "name": "品牌", "api": "rpt_purchase_sum.list?sum=brand"},
    {"id": "category", "name": "类别", "api": "rpt_purchase_sum.list?sum=category"},
    {"id": "yearseason", "name": "年份季节", "api": "rpt_purchase_sum.list?sum=yearseason"}
  ],
  "itemWidget": {{.itemWidget}}
}
