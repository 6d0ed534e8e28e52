insert into {{.Result}} (shop_id, shop_code, shop_name, sales_quantity, sales_amount, unit_amount, cost_amount)
select {{.Id}}, {{.Code}}, {{.Name}}, isnull(sum(b.Quantity), 0), isnull(sum({{.Takings}}), 0),
isnull(sum(g.UnitPrice * b.Quantity), 0), isnull(sum(vp.CostPrice * b.Quantity), 0){{.Lines}}{{.GroupBy}}
{{- if .PerShop}} order by isnull(sum({{.Takings}}), 0) desc, a.Customer_ID{{end}}
