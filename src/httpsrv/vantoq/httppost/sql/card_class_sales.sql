insert into {{.Result}} (class_id, goods_count, sales_quantity, sales_amount, unit_amount, cost_amount)
select {{.Class}}, count(distinct b.Goods_No), isnull(sum(b.Quantity), 0), isnull(sum(b.DiscountPrice * b.Quantity), 0),
isnull(sum(g.UnitPrice * b.Quantity), 0), isnull(sum(vp.CostPrice * b.Quantity), 0){{.Lines}}{{.GroupBy}}
