{"widget": "Padding", "padding": {"all": 10}, "child": {"widget": "Row", "mainAxisAlignment": "spaceBetween", "children": [
  {"widget": "Text", "data": "{{"{{ code }}"}} {{"{{ name }}"}}", "style": {"styleName": "titleMedium", "overflow": "ellipsis"}},
  {"widget": "Text", "data": "金额: {{"{{ amount }}"}}", "style": {"styleName": "bodyMedium", "color": "primary"}}
]}}
