{{.Head}}{{.Columns}} from {{.Stock}} b with (nolock)
inner join {{.Place}} p with (nolock) on b.{{.Key}} = p.{{.Key}}
inner join {{.Detail}} c with (nolock) on b.StockCode = c.StockCode where b.Goods_No = ?{{.Cond}}
