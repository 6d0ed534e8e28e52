{
  "title": "收款汇总",
  "filter": {{.filter}},
  "tabs": [
    {"id": "payway", "name": "支付方式", "api": "rpt_receipt_sum.list?sum=payway"},
    {"id": "customer", "name": "客户", "api": "rpt_receipt_sum.list?sum=customer"},
    {"id": "customersaleman", "name": "销售员", "api": "rpt_receipt_sum.list?sum=customersaleman"}
  ],
  "itemWidget": {{.itemWidget}}
}
