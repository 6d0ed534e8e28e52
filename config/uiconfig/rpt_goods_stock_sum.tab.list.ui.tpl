{
  "title": "库存汇总",
  "filter": {{.filter}},
  "tabs": [
    {"id": "warehouse", "name": "仓库", "api": "rpt_goods_stock_sum.list?sum=warehouse"},
    {"id": "shop", "name": "店铺", "api": "rpt_goods_stock_sum.list?sum=shop"},
    {"id": "brand", "name": "品牌", "api": "rpt_goods_stock_sum.list?sum=brand"},
    {"id": "category", "name": "类别", "api": "rpt_goods_stock_sum.list?sum=category"},
    {"id": "category2", "name": "二级类别", "api": "rpt_goods_stock_sum.list?sum=category2"},
    {"id": "yearseason", "name": "年份季节", "api": "rpt_goods_stock_sum.list?sum=yearseason"}
    {{- if .showSupplier}},
    {"id": "supplier", "name": "供应商", "api": "rpt_goods_stock_sum.list?sum=supplier"}
    {{- end}}
  ],
  "itemWidget": {{.itemWidget}}
}
