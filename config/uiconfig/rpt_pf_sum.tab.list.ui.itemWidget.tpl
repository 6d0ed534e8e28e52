{"widget": "Padding", "padding": {"all": 10}, "child": {"widget": "Column", "children": [
  {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
    {"widget": "Text", "data": "{{"{{ code }}"}} {{"{{ name }}"}}", "style": {"styleName": "titleMedium", "overflow": "ellipsis"}},
    {"widget": "Text", "data": "金额: {{"{{ amount }}"}}", "style": {"styleName": "bodyMedium", "color": "primary"}}
  ]},
  {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
    {"widget": "Text", "data": "数量: {{"{{ qty }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "出货: {{"{{ out_qty }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "退货: {{"{{ ret_qty }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "款数: {{"{{ goods_count }}"}}", "style": {"styleName": "bodyMedium"}}
  ]}
  {{- if .showCost}},
  {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
    {"widget": "Text", "data": "成本: {{"{{ costamount }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "毛利: {{"{{ maoli }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "毛利率: {{"{{ maolilv }}"}}%", "style": {"styleName": "bodyMedium"}}
  ]}
  {{- end}}
]}}
