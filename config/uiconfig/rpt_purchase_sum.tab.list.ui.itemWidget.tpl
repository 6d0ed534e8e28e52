{"widget": "Padding", "padding": {"all": 10}, "child": {"widget": "Column", "children": [
  {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
    {"widget": "Text", "data": "{{"{{ code }}"}} {{"{{ name }}"}}", "style": {"styleName": "titleMedium", "overflow": "ellipsis"}},
    {"widget": "Text", "data": "数量: {{"{{ qty }}"}}", "style": {"styleName": "bodyMedium", "color": "primary"}}
  ]},
  {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
    {{- if .showAmount}}
    {"widget": "Text", "data": "金额: {{"{{ amount }}"}}", "style": {"styleName": "bodyMedium"}},
    {{- end}}
    {"widget": "Text", "data": "吊牌金额: {{"{{ unit_amount }}"}}", "style": {"styleName": "bodyMedium"}},
    {"widget": "Text", "data": "款数: {{"{{ goods_count }}"}}", "style": {"styleName": "bodyMedium"}}
  ]}
]}}
